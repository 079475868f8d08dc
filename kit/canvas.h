// A window's backing copy: a white picture that figures are drawn into and
// the screen is repainted from. Its pixels are plain 32-bit values, 0x00RRGGBB,
// row after row from the top, which every backend can show as they are.
// Works without a screen.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/pixels.h"

// Windows and backing copies are never made larger than this either way.
constexpr int MaxWindowPixels = 16384;

class Canvas {
 public:
  Canvas(int widthPixels, int heightPixels);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb PixelAt(int x, int y) const;  // white outside the picture
  // Width() values a row, Height() rows.
  const std::uint32_t* Pixels() const { return pixels_.data(); }

  // Fills the rectangle; returns the part of the picture it covered.
  PixelRect FillRect(PixelRect area, Color color);
  // Fills the pixels whose centres lie inside the convex polygon; returns the
  // part of the picture it may have touched.
  PixelRect FillPolygon(const PixelPolygon& polygon, Color color);
  // Changes the size, keeping the picture at the top left; new parts are white.
  void Resize(int widthPixels, int heightPixels);

 private:
  void FillRow(int y, int left, int right, std::uint32_t value);

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// The backing copy's pixel value of a colour.
std::uint32_t CanvasPixel(Color color);

// The figures' pixels, drawn into a canvas; each returns the area it touched
// (empty when nothing was drawn).
PixelRect DrawRectangle(Canvas& canvas, Position centre, float widthCm, float heightCm, Color color,
                        int pixelsPerCm);
PixelRect DrawRay(Canvas& canvas, Position start, Position end, float thicknessCm, bool arrowhead,
                  Color color, int pixelsPerCm);
