// The program frame: prepare the window kit, run the build's experiment once,
// then keep its windows alive until the last one is closed.
#pragma once

// Supplied by each program; its result is not used.
int ExperimentMain();

// Returns the process exit code: 0 after the last window closed, 1 when no
// screen could be reached.
int StartUp();
