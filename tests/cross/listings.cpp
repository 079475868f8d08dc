// Prints the listings alone, without windows: the series for lambda 3.7 and
// 3.9 and the bifurcation sweep. scripts/test-cross compares it across
// machines, and with x87 arithmetic (listings-x87) to show what that would
// change.
#include "experiments/bifurcation.h"
#include "experiments/logistic.h"

int main() {
  PointList points;
  for (float lambda : {3.7f, 3.9f}) GenerateSeries(lambda, 100, 0.1f, points);
  SweepBifurcation(points);
  return 0;
}
