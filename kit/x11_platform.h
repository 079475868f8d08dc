// The kit's backend for X11 screens, over Xlib.
#pragma once

#include "kit/platform.h"

const Platform& X11Platform();
