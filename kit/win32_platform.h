// The kit's backend for Windows, over Win32 itself.
#pragma once

#include "kit/platform.h"

const Platform& Win32Platform();
