#include "experiments/bifurcation.h"

#include "experiments/logistic.h"

void SweepBifurcation(PointList& points) {
  points.clear();
  // Accumulated, not computed as 1 + 0.01 n: the last column is
  // 3.9999999999999583, which steps the map with exactly 4.0f.
  for (double lambda = 1.0; lambda < 4.0; lambda += 0.01) {
    const float stepLambda = static_cast<float>(lambda);
    double x = 0.1;
    for (int i = 0; i < SettlingSteps; ++i) x = LogisticStep(stepLambda, x);
    for (int j = 0; j < SamplesPerLambda; ++j) {
      x = LogisticStep(stepLambda, x);
      points.emplace_back(lambda, x);
      PrintPointLine(j, lambda, x);
    }
  }
}
