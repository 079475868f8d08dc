// The kit's backend for Wayland desktops, over wayland-client and libdecor.
#pragma once

#include "kit/platform.h"

const Platform& WaylandPlatform();
