// A window's backing copy: a white picture that figures are drawn into and
// the screen is repainted from. Works without a screen.
#pragma once

#include <memory>

#include "kit/pixels.h"

class Canvas {
 public:
  Canvas(int widthPixels, int heightPixels);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;
  Rgb PixelAt(int x, int y) const;  // white outside the picture

  // Fills the rectangle; returns the part of the picture it covered.
  PixelRect FillRect(PixelRect area, Color color);
  // Fills the pixels whose centres lie inside the convex polygon; returns the
  // part of the picture it may have touched.
  PixelRect FillPolygon(const PixelPolygon& polygon, Color color);
  // Changes the size, keeping the picture at the top left; new parts are white.
  void Resize(int widthPixels, int heightPixels);

  struct Surface;
  Surface& Native();

 private:
  std::unique_ptr<Surface> surface_;
};

// The figures' pixels, drawn into a canvas; each returns the area it touched
// (empty when nothing was drawn).
PixelRect DrawRectangle(Canvas& canvas, Position centre, float widthCm, float heightCm, Color color,
                        int pixelsPerCm);
PixelRect DrawRay(Canvas& canvas, Position start, Position end, float thicknessCm, bool arrowhead,
                  Color color, int pixelsPerCm);
