// The clock by which the kit's shared code spaces its pushes to the screen,
// read through a pointer so that a test can step time by hand.
#pragma once

#include <chrono>

using KitClock = std::chrono::steady_clock;

// The time as the shared code reads it: KitClock's own, or a test's.
extern KitClock::time_point (*KitClockNow)();
