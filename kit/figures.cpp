#include "kit/ezwin.h"

PixelRect DrawRectangle(Canvas& canvas, Position centre, float widthCm, float heightCm, Color color,
                        int pixelsPerCm) {
  const auto area = RectanglePixels(centre, widthCm, heightCm, pixelsPerCm);
  if (!area || area->IsEmpty()) return {};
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
