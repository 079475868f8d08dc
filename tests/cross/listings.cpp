// Prints the listings alone, without windows: the series for lambda 3.7 and
// 3.9 and the bifurcation sweep. Built by scripts/test-cross with other
// arithmetic than the project's to show what that arithmetic would change.
#include "experiments/bifurcation.h"
#include "experiments/logistic.h"

int main() {
  PointList points;
  for (float lambda : {3.7f, 3.9f}) GenerateSeries(lambda, 100, 0.1f, points);
  SweepBifurcation(points);
  return 0;
}
