#include "kit/pixels.h"

#include <algorithm>
#include <cmath>

Rgb PaletteRgb(Color color) {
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
  if (!std::isfinite(pixels) || std::fabs(pixels) > MaxPixelCoordinate) return std::nullopt;
  return static_cast<int>(pixels);
}

PixelRect Intersection(PixelRect a, PixelRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

PixelRect Union(PixelRect a, PixelRect b) {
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
  return PixelRect{std::min(*left, *right), std::min(*top, *bottom), std::max(*left, *right),
                   std::max(*top, *bottom)};
}

namespace {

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
  if (length == 0) return ray;
  const PixelPoint along{(to->x - from->x) / length, (to->y - from->y) / length};
  const PixelPoint across{-along.y, along.x};

  const int lineWidth = static_cast<int>(thickness);
  const double halfWidth = lineWidth / 2.0;
  PixelPoint lineEnd = *to;
  if (arrowhead) {
    const double headLength = 4.0 * thickness;
    const double halfBase = headLength / 2;
    const PixelPoint base = Along(*to, along, -headLength);
    // The filler snaps corners down to whole pixels. A line of odd width is
    // centred on a pixel, so its arrowhead gets a tip one pixel wide and half
    // a pixel more on each side, which centres it on that pixel too.
    const double snap = lineWidth % 2 == 1 ? 0.5 : 0.0;
    ray.arrowhead = {Along(*to, across, snap), Along(base, across, halfBase + snap),
                     Along(base, across, -halfBase - snap), Along(*to, across, -snap)};
    lineEnd = base;
  }
  // A square cap: the line starts half its width behind the start, so that
  // two rays from one corner meet without a notch.
  const PixelPoint lineStart = Along(*from, along, -halfWidth);
  const bool lineRemains = (lineEnd.x - from->x) * along.x + (lineEnd.y - from->y) * along.y > 0;
  if (lineWidth > 0 && lineRemains) {
    ray.line = {Along(lineStart, across, halfWidth), Along(lineEnd, across, halfWidth),
                Along(lineEnd, across, -halfWidth), Along(lineStart, across, -halfWidth)};
  }
  return ray;
}

namespace {

// One side of the clipping rectangle: a point p is inside where
// sign * (coordinate of p - value) >= 0.
struct ClipEdge {
  bool onX;
  double value;
  double sign;
};

double Inside(ClipEdge edge, PixelPoint p) {
  return edge.sign * ((edge.onX ? p.x : p.y) - edge.value);
}

PixelPolygon ClipAgainst(const PixelPolygon& polygon, ClipEdge edge) {
  PixelPolygon kept;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const PixelPoint a = polygon[i];
    const PixelPoint b = polygon[(i + 1) % polygon.size()];
    const double insideA = Inside(edge, a);
    const double insideB = Inside(edge, b);
    if (insideA >= 0) kept.push_back(a);
    if ((insideA >= 0) != (insideB >= 0)) {
      const double t = insideA / (insideA - insideB);
      kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return kept;
}

}  // namespace

PixelPolygon ClipPolygon(const PixelPolygon& polygon, PixelRect bounds) {
  const ClipEdge edges[] = {{true, double(bounds.left), 1},
                            {true, double(bounds.right), -1},
                            {false, double(bounds.top), 1},
                            {false, double(bounds.bottom), -1}};
  PixelPolygon clipped = polygon;
  for (const ClipEdge& edge : edges) clipped = ClipAgainst(clipped, edge);
  return clipped;
}

PixelRect BoundingPixels(const PixelPolygon& polygon) {
  if (polygon.empty()) return {};
  double left = polygon[0].x, right = left, top = polygon[0].y, bottom = top;
  for (const PixelPoint& p : polygon) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
          static_cast<int>(std::ceil(right)) + 1, static_cast<int>(std::ceil(bottom)) + 1};
}
