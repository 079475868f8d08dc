// vorlant-series: one orbit of the logistic map, listed and plotted.
#include "experiments/dialogue.h"
#include "experiments/logistic.h"
#include "frame/startup.h"
#include "plot/point_plot.h"

namespace {

SimpleWindow seriesWindow("Plot Dati", 20, 10, {3, 3});
const PlotSettings seriesSettings{0.25f, ValueRange{0, 1.5f}};

}  // namespace

int ExperimentMain() {
  PointList series;

  const float lambda = AskForLambda();
  GenerateSeries(lambda, 100, 0.1f, series);

  seriesWindow.Open();
  PlotPoints(seriesWindow, series, seriesSettings);

  PrintClosingLine();
  return 0;
}
