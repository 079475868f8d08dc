/*
 * Lays the plot out in centimetres, dividing the canvas's pixel size by the scale, which the
 * drawing calls then take to return to pixels.
 */
#include "bench/bifurcation_picture.h"

#include <iostream>
#include <optional>

#include "plot/plot_mapping.h"

namespace {

constexpr float DotCm = 0.1f, AxisCm = 0.1f;

}  // namespace

void DrawBifurcationPicture(Canvas& canvas, PointList& points, int pixelsPerCm) {
  const auto cm = [pixelsPerCm](int pixels) {
    return static_cast<float>(pixels) / static_cast<float>(pixelsPerCm);
  };
  const PlotArea area = PlotAreaFor(cm(canvas.Width()), cm(canvas.Height()));
  // Taken before MapToPlotArea overwrites the caller's points with plot positions.
  const PlotRanges ranges = FindRanges(points, {DotCm, std::nullopt});
  PrintScaleLines(std::cout, ranges);
  MapToPlotArea(points, ranges, area);
  // Canvas y grows downward, so the axes meet at top + height.
  const Position origin{area.left, area.top + area.height};
  DrawRay(canvas, origin, {area.left, area.top}, AxisCm, true, Black, pixelsPerCm);
  DrawRay(canvas, origin, {area.left + area.width, origin.y}, AxisCm, true, Black, pixelsPerCm);
  for (const DataPoint& point : points)
    DrawRectangle(canvas, {point.x, point.y}, DotCm, DotCm, Red, pixelsPerCm);
}
