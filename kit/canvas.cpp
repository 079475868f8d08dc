/*
 * Keeps a picture as one flat array of rows and draws figures into it. A figure's centimetres
 * become a pixel rectangle or polygons, which are clipped to the picture and written row by row.
 * Each fill reports the area it touched, so that a caller can repaint just that part.
 */
#include "kit/canvas.h"

#include <algorithm>

namespace {

// A side of 0 or -5 becomes 1 and one of 20000 becomes 16384, so the pixel array is never empty.
int Clamped(int pixels) { return std::clamp(pixels, 1, MaxWindowPixels); }

}  // namespace

std::uint32_t CanvasPixel(Color color) {
  const Rgb rgb = PaletteRgb(color);
  return std::uint32_t{rgb.r} << 16 | std::uint32_t{rgb.g} << 8 | rgb.b;
}

// The array is sized from the two clamped members, which must therefore stay declared before it in
// the class.
Canvas::Canvas(int widthPixels, int heightPixels)
    : width_(Clamped(widthPixels)),
      height_(Clamped(heightPixels)),
      pixels_(std::size_t(width_) * std::size_t(height_), CanvasPixel(White)) {}

Rgb Canvas::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return PaletteRgb(White);
  const std::uint32_t value = pixels_[std::size_t(y) * width_ + x];
  return {std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// Checks no bounds: callers pass a row and columns already clipped to the picture, with left <=
// right.
void Canvas::FillRow(int y, int left, int right, std::uint32_t value) {
  std::uint32_t* row = pixels_.data() + std::size_t(y) * width_;
  std::fill(row + left, row + right, value);
}

PixelRect Canvas::FillRect(PixelRect area, Color color) {
  const PixelRect covered = Intersection(area, {0, 0, width_, height_});
  if (covered.IsEmpty()) return {};
  const std::uint32_t value = CanvasPixel(color);
  for (int y = covered.top; y < covered.bottom; ++y) FillRow(y, covered.left, covered.right, value);
  return covered;
}

PixelRect Canvas::FillPolygon(const PixelPolygon& polygon, Color color) {
  const std::uint32_t value = CanvasPixel(color);
  PixelRect touched;
  for (const PixelSpan& span : PolygonSpans(polygon, {0, 0, width_, height_})) {
    FillRow(span.y, span.left, span.right, value);
    touched = Union(touched, {span.left, span.y, span.right, span.y + 1});
  }
  return touched;
}

void Canvas::Resize(int widthPixels, int heightPixels) {
  const int width = Clamped(widthPixels);
  const int height = Clamped(heightPixels);
  std::vector<std::uint32_t> resized(std::size_t(width) * std::size_t(height), CanvasPixel(White));
  const int keptWidth = std::min(width, width_);
  // Rows are copied one at a time because row y starts at y times the old width in one array and y
  // times the new width in the other.
  for (int y = 0; y < std::min(height, height_); ++y) {
    const std::uint32_t* from = pixels_.data() + std::size_t(y) * width_;
    std::copy(from, from + keptWidth, resized.data() + std::size_t(y) * width);
  }
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
}

PixelRect DrawRectangle(Canvas& canvas, Position centre, float widthCm, float heightCm, Color color,
                        int pixelsPerCm) {
  const auto area = RectanglePixels(centre, widthCm, heightCm, pixelsPerCm);
  if (!area || area->IsEmpty()) return {};
  // The outline is what stays visible of a full black fill after the inside, one pixel smaller on
  // each side, is painted over. A rectangle 2 pixels wide has no inside and stays black.
  const PixelRect touched = canvas.FillRect(*area, Black);
  canvas.FillRect({area->left + 1, area->top + 1, area->right - 1, area->bottom - 1}, color);
  return touched;
}

PixelRect DrawRay(Canvas& canvas, Position start, Position end, float thicknessCm, bool arrowhead,
                  Color color, int pixelsPerCm) {
  const auto ray = RayPixels(start, end, thicknessCm, arrowhead, pixelsPerCm);
  if (!ray) return {};
  const PixelRect line = canvas.FillPolygon(ray->line, color);
  return Union(line, canvas.FillPolygon(ray->arrowhead, color));
}
