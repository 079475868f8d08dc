// The Wayland backend's arithmetic of sizes and scales, over plain values:
// what kit/wayland_sizes.h declares.
#include "kit/wayland_sizes.h"

#include <algorithm>

#include "kit/canvas.h"

namespace wayland {

namespace {

bool Believed(int side) { return side > 0 && side <= LongestDisplaySide; }

// An output's size in surface units: as the compositor tells it where its
// mode is believed, else its pixels over its integer scale, rounded up. An
// integer scale told for a fractional one of 0.5 or more is less than twice
// that: the units told are taken for no more than twice the pixels over it.
std::pair<int, int> OutputUnits(const OutputSize& output, const OutputSize& upright) {
  const int scale = std::max(1, output.scale);
  const auto over = [scale](int pixels) { return (pixels + scale - 1) / scale; };
  if (Believed(output.width) && Believed(output.height) && Believed(output.unitsWidth) &&
      Believed(output.unitsHeight))
    return {std::min(output.unitsWidth, over(2 * upright.width)),
            std::min(output.unitsHeight, over(2 * upright.height))};
  return {over(upright.width), over(upright.height)};
}

}  // namespace

OutputSize UprightSize(const OutputSize& output) {
  OutputSize upright = Believed(output.width) && Believed(output.height) ? output : UsualScreen;
  if (upright.quarterTurn) std::swap(upright.width, upright.height);
  upright.scale = output.scale;
  upright.quarterTurn = false;
  return upright;
}

int ScreenWidth(std::span<const OutputSize> outputs) {
  return UprightSize(outputs.empty() ? UsualScreen : outputs.front()).width;
}

PixelBound BufferBound(std::span<const OutputSize> outputs) {
  if (outputs.empty()) return BufferBound(std::span(&UsualScreen, 1));
  PixelBound bound{0, 0};
  for (const OutputSize& output : outputs) {
    const OutputSize upright = UprightSize(output);
    const auto [unitsWidth, unitsHeight] = OutputUnits(output, upright);
    bound = {std::max(bound.width, upright.width), std::max(bound.height, upright.height),
             std::max(bound.unitsWidth, unitsWidth), std::max(bound.unitsHeight, unitsHeight)};
  }
  return bound;
}

PixelBound PixelsAtScale(const PixelBound& bound, int scale120) {
  const auto side = [scale120](int pixels, int units) {
    return std::min(std::max(pixels, PixelsOfUnits(units, scale120)), MaxWindowPixels);
  };
  return {side(bound.width, bound.unitsWidth), side(bound.height, bound.unitsHeight),
          bound.unitsWidth, bound.unitsHeight};
}

// With a viewport the buffer is any number of pixels; else its sides are
// whole surface units at the integer scale, as the compositor requires.
int BufferScale(const WindowSizes& sizes) {
  return sizes.throughViewport ? 1 : sizes.scale120 / 120;
}

int PixelSide(const WindowSizes& sizes, int units) { return PixelsOfUnits(units, sizes.scale120); }

std::pair<int, int> BoundedSide(const WindowSizes& sizes, int units, int boundPixels) {
  const int step = BufferScale(sizes);
  const int pixels = PixelSide(sizes, units);
  const int bound = boundPixels / step * step;
  if (pixels <= bound) return {pixels, units};
  return {bound,
          std::max(1, static_cast<int>(static_cast<long long>(bound) * 120 / sizes.scale120))};
}

int SurfaceUnits(const WindowSizes& sizes, int pixels) {
  return UnitsOfPixels(pixels, sizes.scale120);
}

void OpeningSize(WindowSizes& sizes, int width, int height) {
  sizes.keptWidth = width;
  sizes.keptHeight = height;
  sizes.surfaceWidth = SurfaceUnits(sizes, width);
  sizes.surfaceHeight = SurfaceUnits(sizes, height);
}

bool UpdatePixels(WindowSizes& sizes, PixelBound bound) {
  bound = PixelsAtScale(bound, sizes.scale120);
  const auto [width, viewWidth] = BoundedSide(sizes, sizes.surfaceWidth, bound.width);
  const auto [height, viewHeight] = BoundedSide(sizes, sizes.surfaceHeight, bound.height);
  const bool changed = width != sizes.width || height != sizes.height;
  sizes.width = width;
  sizes.height = height;
  sizes.viewWidth = viewWidth;
  sizes.viewHeight = viewHeight;
  return changed;
}

SurfaceSize ChosenSize(WindowSizes& sizes, int width, int height) {
  if (width <= 0 && !sizes.ownWidth) sizes.keptWidth = PixelSide(sizes, sizes.surfaceWidth);
  if (height <= 0 && !sizes.ownHeight) sizes.keptHeight = PixelSide(sizes, sizes.surfaceHeight);
  sizes.ownWidth = width <= 0;
  sizes.ownHeight = height <= 0;
  return {sizes.ownWidth ? sizes.surfaceWidth : std::min(width, MaxWindowPixels),
          sizes.ownHeight ? sizes.surfaceHeight : std::min(height, MaxWindowPixels)};
}

bool PlacedByConfigure(const WindowSizes& sizes, bool scaleSettled) {
  return !sizes.ownWidth && !sizes.ownHeight && scaleSettled;
}

int OutputsScale120(std::span<const OutputSize> outputs, std::span<const OutputSize> outputsOn) {
  if (outputs.empty()) return 120;
  int scale = 0;
  for (const OutputSize& output : outputsOn) scale = std::max(scale, output.scale);
  return (scale > 0 ? scale : outputs.front().scale) * 120;
}

bool ScaleSettled(const WindowSizes& sizes, bool fractional, bool scaleTold,
                  std::span<const OutputSize> outputs) {
  if (fractional) return scaleTold;
  return std::all_of(outputs.begin(), outputs.end(), [&sizes](const OutputSize& output) {
    return output.scale * 120 == sizes.scale120;
  });
}

std::optional<Rescaling> NewScale(WindowSizes& sizes, int scale120, PixelBound bound) {
  scale120 = KitScale120(scale120);
  if (scale120 == sizes.scale120) return std::nullopt;
  const int surfaceWidth = sizes.surfaceWidth, surfaceHeight = sizes.surfaceHeight;
  sizes.scale120 = scale120;
  // From the pixels kept, not from those of the last scale, which the
  // rounding up to whole units may have grown.
  if (sizes.ownWidth) sizes.surfaceWidth = SurfaceUnits(sizes, sizes.keptWidth);
  if (sizes.ownHeight) sizes.surfaceHeight = SurfaceUnits(sizes, sizes.keptHeight);
  const bool pixelsChanged = UpdatePixels(sizes, bound);
  return Rescaling{
      .surfaceChanged = sizes.surfaceWidth != surfaceWidth || sizes.surfaceHeight != surfaceHeight,
      .pixelsChanged = pixelsChanged};
}

}  // namespace wayland
