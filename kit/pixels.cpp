/*
 * Turns figures in centimetres into pixel shapes, without any shared state. Positions become whole
 * pixels first, and a coordinate that cannot be converted makes the whole rectangle or ray yield
 * nothing. Rectangles stay whole-numbered, while rays become polygons in doubles, which
 * PolygonSpans later cuts into row runs within given bounds.
 */
#include "kit/pixels.h"

#include <algorithm>
#include <cmath>

Rgb PaletteRgb(Color color) {
  // The entries stand in the order of the Color enumerators, because the enumerator is the index.
  static constexpr Rgb palette[MaxColors] = {
      {0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
      {0, 0, 255}, {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
  };
  const int index = static_cast<int>(color);
  if (index < 0 || index >= MaxColors) return palette[Black];
  return palette[index];
}

// Never below 1: every conversion back to centimetres divides by it.
int PixelsPerCmForScreen(int screenWidthPixels) { return std::max(1, screenWidthPixels / 29); }

std::optional<int> CmToPixels(float cm, int pixelsPerCm) {
  const float pixels = static_cast<float>(pixelsPerCm) * cm;
  // The range is tested before the cast, since casting a float that an int cannot hold is
  // undefined. The cast drops the fraction towards zero: at 35 pixels per cm, 1.5 cm gives 52 and
  // -1.5 cm gives -52.
  if (!std::isfinite(pixels) || std::fabs(pixels) > MaxPixelCoordinate) return std::nullopt;
  return static_cast<int>(pixels);
}

// Rectangles that do not overlap give crossed edges, such as left 20 and right 10 for columns 0 to
// 10 and 20 to 30; IsEmpty reports those as empty.
PixelRect Intersection(PixelRect a, PixelRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

PixelRect Union(PixelRect a, PixelRect b) {
  // Without these two tests an empty rectangle at 0, 0 would stretch the result to the top-left
  // corner.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

std::optional<PixelRect> RectanglePixels(Position centre, float widthCm, float heightCm,
                                         int pixelsPerCm) {
  const auto left = CmToPixels(centre.x - widthCm / 2, pixelsPerCm);
  const auto top = CmToPixels(centre.y - heightCm / 2, pixelsPerCm);
  const auto right = CmToPixels(centre.x + widthCm / 2, pixelsPerCm);
  const auto bottom = CmToPixels(centre.y + heightCm / 2, pixelsPerCm);
  if (!left || !top || !right || !bottom) return std::nullopt;
  // Sorting the edges makes a negative width or height cover the same pixels as a positive one.
  return PixelRect{std::min(*left, *right), std::min(*top, *bottom), std::max(*left, *right),
                   std::max(*top, *bottom)};
}

namespace {

// The distance is in pixels only if the direction has length 1.
PixelPoint Along(PixelPoint from, PixelPoint direction, double distance) {
  return {from.x + direction.x * distance, from.y + direction.y * distance};
}

// The centre of the pixel a position falls in.
std::optional<PixelPoint> PixelCentre(Position position, int pixelsPerCm) {
  const auto x = CmToPixels(position.x, pixelsPerCm);
  const auto y = CmToPixels(position.y, pixelsPerCm);
  if (!x || !y) return std::nullopt;
  return PixelPoint{*x + 0.5, *y + 0.5};
}

// The position the given distance from `from` towards `to`, in centimetres.
Position Towards(Position from, Position to, float distanceCm) {
  // The two positions must differ, or the division below is by zero; RayPixels returns earlier
  // when both fall in the same pixel.
  const double dx = double(to.x) - from.x;
  const double dy = double(to.y) - from.y;
  const double length = std::hypot(dx, dy);
  return {static_cast<float>(from.x + dx / length * distanceCm),
          static_cast<float>(from.y + dy / length * distanceCm)};
}

}  // namespace

std::optional<RayPolygons> RayPixels(Position start, Position end, float thicknessCm,
                                     bool arrowhead, int pixelsPerCm) {
  const auto from = PixelCentre(start, pixelsPerCm);
  const auto to = PixelCentre(end, pixelsPerCm);
  const float thickness = static_cast<float>(pixelsPerCm) * thicknessCm;
  if (!from || !to || !std::isfinite(thickness) || thickness < 0 || thickness > MaxPixelCoordinate)
    return std::nullopt;

  RayPolygons ray;
  const double length = std::hypot(to->x - from->x, to->y - from->y);
  // A ray within one pixel has no direction, so both polygons stay empty and nothing is drawn.
  if (length == 0) return ray;
  const PixelPoint along{(to->x - from->x) / length, (to->y - from->y) / length};
  const PixelPoint across{-along.y, along.x};

  // The end position's pixel is the last one filled: the figure reaches the
  // far edge of that pixel.
  const PixelPoint tip = Along(*to, along, 0.5);
  PixelPoint lineEnd = tip;
  if (arrowhead) {
    // The arrowhead is four thicknesses long and equally wide at its base: 12 by 12 pixels for a
    // thickness of 3. The line then stops at the base instead of the tip.
    const PixelPoint base = Along(tip, along, -4.0 * thickness);
    ray.arrowhead = {tip, Along(base, across, 2.0 * thickness),
                     Along(base, across, -2.0 * thickness)};
    lineEnd = base;
  }
  // The line starts with the pixel of the start position moved half the
  // thickness towards the end.
  const auto moved = PixelCentre(Towards(start, end, thicknessCm / 2), pixelsPerCm);
  if (!moved) return ray;
  const PixelPoint lineStart = Along(*moved, along, -0.5);
  const int lineWidth = static_cast<int>(thickness);
  const double halfWidth = lineWidth / 2.0;
  // Measures the line's length along the ray's direction. With an arrowhead longer than the ray,
  // the base lies behind the start and the result is not positive, so only the arrowhead is drawn.
  const bool lineRemains =
      (lineEnd.x - lineStart.x) * along.x + (lineEnd.y - lineStart.y) * along.y > 0;
  if (lineWidth > 0 && lineRemains) {
    ray.line = {Along(lineStart, across, halfWidth), Along(lineEnd, across, halfWidth),
                Along(lineEnd, across, -halfWidth), Along(lineStart, across, -halfWidth)};
  }
  return ray;
}

namespace {

// The row's extent [left, right) of a convex polygon at height y, if it
// reaches that height.
std::optional<std::pair<double, double>> RowExtent(const PixelPolygon& polygon, double y) {
  std::optional<std::pair<double, double>> extent;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const PixelPoint a = polygon[i];
    const PixelPoint b = polygon[(i + 1) % polygon.size()];
    // A level edge would divide by zero below; its end points also belong to the neighbouring
    // edges, which supply the extent.
    if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
    // Interpolates along the edge: from (0, 0) to (4, 8), height 2 gives x = 1.
    const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (!extent)
      extent = {x, x};
    else
      extent = {std::min(extent->first, x), std::max(extent->second, x)};
  }
  return extent;
}

// The first whole number n with n + 0.5 >= value, kept within [low, high].
int FirstCentreFrom(double value, int low, int high) {
  // A value of 2.5 gives 2 and 2.6 gives 3. Clamping happens before the cast, so a far-off value
  // still fits an int.
  return static_cast<int>(std::clamp(std::ceil(value - 0.5), double(low), double(high)));
}

}  // namespace

std::vector<PixelSpan> PolygonSpans(const PixelPolygon& polygon, PixelRect bounds) {
  std::vector<PixelSpan> spans;
  if (polygon.size() < 3 || bounds.IsEmpty()) return spans;
  double top = polygon[0].y, bottom = top;
  for (const PixelPoint& p : polygon) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return spans;
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  const int firstRow = FirstCentreFrom(top, bounds.top, bounds.bottom);
  // The first row whose centre is at or below the bottom is left out: a polygon from 1 to 3 fills
  // rows 1 and 2.
  const int endRow = FirstCentreFrom(bottom, bounds.top, bounds.bottom);
  for (int y = firstRow; y < endRow; ++y) {
    const auto extent = RowExtent(polygon, y + 0.5);
    if (!extent) continue;
    const int left = FirstCentreFrom(extent->first, bounds.left, bounds.right);
    const int right = FirstCentreFrom(extent->second, bounds.left, bounds.right);
    // A part so narrow that it passes between two pixel centres gives left == right and no span.
    if (left < right) spans.push_back({y, left, right});
  }
  return spans;
}
