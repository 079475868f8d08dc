// vorlant-histogram: one orbit of the logistic map, and how often it visits
// each hundredth of [0, 1) once past its first 30 values.
#include "experiments/dialogue.h"
#include "experiments/histogram.h"
#include "experiments/logistic.h"
#include "frame/startup.h"
#include "plot/point_plot.h"

namespace {

SimpleWindow seriesWindow("Plot Dati", 20, 10, {3, 3});
SimpleWindow histogramWindow("Plot Dati", 10, 10, {3, 3});
const PlotSettings histogramSettings{0.1f, std::nullopt};

}  // namespace

int ExperimentMain() {
  PointList series;
  PointList histogram;

  const float lambda = AskForLambda();
  GenerateSeries(lambda, 100, 0.1f, series);
  BuildVisitHistogram(series, histogram);  // before plotting rewrites the series

  seriesWindow.Open();
  histogramWindow.Open();
  PlotPoints(seriesWindow, series, histogramSettings);
  PlotPoints(histogramWindow, histogram, histogramSettings);

  PrintClosingLine();
  return 0;
}
