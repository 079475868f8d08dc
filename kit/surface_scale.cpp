// A window's scale, and sizes turned between pixels and surface units:
// what kit/surface_scale.h declares.
#include "kit/surface_scale.h"

#include <algorithm>

#include "kit/canvas.h"

int KitScale120(int told120) { return std::clamp(told120, OnePixelPerUnit120, MaxScale120); }

int PixelsOfUnits(int units, int scale120) {
  return static_cast<int>((static_cast<long long>(units) * scale120 + 60) / 120);
}

int UnitsOfPixels(int pixels, int scale120) {
  const long long units = (static_cast<long long>(pixels) * 120 + scale120 - 1) / scale120;
  return static_cast<int>(std::clamp<long long>(units, 1, MaxWindowPixels));
}
