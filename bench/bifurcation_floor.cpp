// The least vorlant-bifurcation's job can cost: the same sweep and lines,
// the same picture in one window, but drawn into the backing copy without a
// single screen update on the way and pushed to the screen once at the end.
#include <cstdio>
#include <iostream>
#include <string>

#include "experiments/bifurcation.h"
#include "experiments/dialogue.h"
#include "kit/ezwin.h"
#include "plot/plot_mapping.h"

int main() {
  std::string problem;
  if (!PrepareKit(problem)) {
    std::fprintf(stderr, "bifurcation-floor: %s\n", problem.c_str());
    return 1;
  }
  PointList points;
  SweepBifurcation(points);

  SimpleWindow window("Plot Dati", 20, 10, {3, 3});
  window.Open();
  Canvas& canvas = *window.BackingCopy();
  const PlotArea area = PlotAreaFor(window.GetWidth(), window.GetHeight());
  const PlotRanges ranges = FindRanges(points, {0.1f, std::nullopt});
  PrintScaleLines(std::cout, ranges);
  MapToPlotArea(points, ranges, area);
  const Position origin{area.left, area.top + area.height};
  DrawRay(canvas, origin, {area.left, area.top}, 0.1f, true, Black, PixelsPerCm);
  DrawRay(canvas, origin, {area.left + area.width, origin.y}, 0.1f, true, Black, PixelsPerCm);
  for (const DataPoint& point : points)
    DrawRectangle(canvas, {point.x, point.y}, 0.1f, 0.1f, Red, PixelsPerCm);
  window.ShowArea({0, 0, canvas.Width(), canvas.Height()});
  ShowPendingDrawing();

  PrintClosingLine();
  ShutDownKit();
  return 0;
}
