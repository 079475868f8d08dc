// Plain geometry of the kit: positions, colours, and the conversion of
// centimetres and figures into pixels. No screen needed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct Position {
  float x = 0;
  float y = 0;
};

constexpr int MaxColors = 8;
enum Color { Black, White, Red, Green, Blue, Yellow, Cyan, Magenta };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The palette entry of a colour; an index outside the palette is black.
Rgb PaletteRgb(Color color);

// Pixel coordinates beyond this magnitude are never produced: a figure there
// is off any screen, and larger values would overflow the drawing arithmetic.
constexpr int MaxPixelCoordinate = 1 << 24;

// Horizontal screen resolution / 29, with the fraction dropped.
int PixelsPerCmForScreen(int screenWidthPixels);

// Integer part of pixelsPerCm x cm; nothing for a value that is not finite or
// lies beyond MaxPixelCoordinate.
std::optional<int> CmToPixels(float cm, int pixelsPerCm);

// Covers left <= x < right, top <= y < bottom.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const PixelRect&) const = default;
};

PixelRect Intersection(PixelRect a, PixelRect b);
// The smallest rectangle holding both; an empty one adds nothing.
PixelRect Union(PixelRect a, PixelRect b);

// A point on the pixel lattice: pixel (i, j) spans [i, i+1) x [j, j+1).
struct PixelPoint {
  double x = 0;
  double y = 0;
};
using PixelPolygon = std::vector<PixelPoint>;  // convex, in order

// The pixels of a rectangle figure: each corner converted on its own.
std::optional<PixelRect> RectanglePixels(Position centre, float widthCm, float heightCm,
                                         int pixelsPerCm);

// The polygons of a ray figure: the line as a quad and, when asked for, the
// arrowhead as a triangle (either may be empty).
struct RayPolygons {
  PixelPolygon line;
  PixelPolygon arrowhead;
};
std::optional<RayPolygons> RayPixels(Position start, Position end, float thicknessCm,
                                     bool arrowhead, int pixelsPerCm);

// A run of pixels of one row: left <= x < right.
struct PixelSpan {
  int y = 0;
  int left = 0;
  int right = 0;
  bool operator==(const PixelSpan&) const = default;
};

// The pixels inside the bounds whose centres lie inside the convex polygon,
// row by row; a centre on a left or top edge counts, one on a right or
// bottom edge does not, so polygons that share an edge never overlap.
std::vector<PixelSpan> PolygonSpans(const PixelPolygon& polygon, PixelRect bounds);
