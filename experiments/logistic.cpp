/*
 * Feeds each step's result into the next: with lambda 2, 0.1 becomes about 0.18.
 */
#include "experiments/logistic.h"

double LogisticStep(float lambda, double x) {
  const double d = 1.0 - x;
  const double p = static_cast<double>(lambda) * d;
  return p * x;
}

void GenerateSeries(float lambda, int count, float x0, PointList& series) {
  series.clear();
  double x = x0;  // the running value stays double; the list keeps floats
  series.emplace_back(0, x);
  for (int i = 0; i < count; ++i) {
    x = LogisticStep(lambda, x);
    series.emplace_back(i + 1, x);
    // Index i trails the point just appended, at i + 1, by one.
    PrintPointLine(i, series[i].x, series[i].y);
  }
}
