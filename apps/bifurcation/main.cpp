// vorlant-bifurcation: the bifurcation diagram of the logistic map, lambda
// from 1 to 4.
#include "experiments/bifurcation.h"
#include "experiments/dialogue.h"
#include "frame/startup.h"
#include "plot/point_plot.h"

namespace {

SimpleWindow diagramWindow("Plot Dati", 20, 10, {3, 3});
const PlotSettings bifurcationSettings{0.1f, std::nullopt};

}  // namespace

int ExperimentMain() {
  PointList points;

  SweepBifurcation(points);

  diagramWindow.Open();
  PlotPoints(diagramWindow, points, bifurcationSettings);

  PrintClosingLine();
  return 0;
}
