/*
 * Keeps each figure's description in centimetres and converts it only when drawn, at the scale
 * current then. Drawing changes the window's backing copy first and then schedules the touched
 * area for the screen; on a closed window it does nothing. The window is held by reference and
 * must outlive the figure.
 */
#include "kit/ezwin.h"

RayFigure::RayFigure(SimpleWindow& window, Position start, Position end, Color color,
                     float thicknessCm, bool arrowhead)
    : window_(window),
      start_(start),
      end_(end),
      color_(color),
      thicknessCm_(thicknessCm),
      arrowhead_(arrowhead) {}

void RayFigure::Draw() {
  Canvas* canvas = window_.BackingCopy();
  if (!canvas) return;
  window_.ShowArea(DrawRay(*canvas, start_, end_, thicknessCm_, arrowhead_, color_, PixelsPerCm));
}

RectangleFigure::RectangleFigure(SimpleWindow& window, float centreX, float centreY, Color color,
                                 float widthCm, float heightCm)
    : window_(window),
      centre_{centreX, centreY},
      color_(color),
      widthCm_(widthCm),
      heightCm_(heightCm) {}

void RectangleFigure::Draw() {
  Canvas* canvas = window_.BackingCopy();
  if (!canvas) return;
  window_.ShowArea(DrawRectangle(*canvas, centre_, widthCm_, heightCm_, color_, PixelsPerCm));
}
