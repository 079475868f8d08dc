// The kit's backend for a web page, in WebAssembly.
#pragma once

#include "kit/platform.h"

const Platform& WebPlatform();
