#include "plot/point_plot.h"

#include <iostream>

namespace {

constexpr float AxisThicknessCm = 0.1f;

void DrawAxes(SimpleWindow& window, const PlotArea& area) {
  const Position origin{area.left, area.top + area.height};
  RayFigure yAxis(window, origin, {area.left, area.top}, Black, AxisThicknessCm, true);
  RayFigure xAxis(window, origin, {area.left + area.width, area.top + area.height}, Black,
                  AxisThicknessCm, true);
  yAxis.Draw();
  xAxis.Draw();
}

}  // namespace

void ScaleToWindow(SimpleWindow& window, PointList& points, const PlotSettings& settings) {
  const PlotArea area = PlotAreaFor(window.GetWidth(), window.GetHeight());
  const PlotRanges ranges = FindRanges(points, settings);
  PrintScaleLines(std::cout, ranges);
  MapToPlotArea(points, ranges, area);
  DrawAxes(window, area);
}

void PlotPoints(SimpleWindow& window, PointList& points, const PlotSettings& settings) {
  ScaleToWindow(window, points, settings);
  for (const DataPoint& point : points) {
    RectangleFigure dot(window, point.x, point.y, Red, settings.dotSizeCm, settings.dotSizeCm);
    dot.Draw();
  }
  // The kit merges screen updates; a finished plot must not wait for the
  // next one, since the program may block on its console right after.
  ShowPendingDrawing();
}
