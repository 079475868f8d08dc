// The kit's backend for Wayland desktops, over SDL2.
#pragma once

#include "kit/platform.h"

const Platform& SdlWaylandPlatform();
