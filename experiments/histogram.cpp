/*
 * Bins values by scaling and truncation: 0.256 becomes 25.6, then 25.
 */
#include "experiments/histogram.h"

#include <cmath>

void BuildVisitHistogram(const PointList& series, PointList& histogram) {
  histogram.resize(BinCount);
  for (int k = 0; k < BinCount; ++k) histogram[k] = DataPoint(k, 0);
  for (size_t i = TransientLength; i < series.size(); ++i) {
    // Exact in double; truncated, so -0.005 still falls into bin 0.
    const double bin = std::trunc(static_cast<double>(series[i].y) * BinCount);
    // Negated so that NaN, which fails both comparisons, is skipped before the cast.
    if (!(bin >= 0 && bin < BinCount)) continue;
    histogram[static_cast<int>(bin)].y += 1;
  }
}
