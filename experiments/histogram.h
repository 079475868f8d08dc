// How often an orbit, past its first values, visits each of 100 equal bins
// of [0, 1).
#pragma once

#include "experiments/data_point.h"

// Orbit points with a lower index are not counted.
constexpr int TransientLength = 30;
constexpr int BinCount = 100;

// Rewrites `histogram` as the 100 points (k, visits to bin k). A value whose
// bin would lie outside 0 ... 99 (or that is not finite) is not counted.
void BuildVisitHistogram(const PointList& series, PointList& histogram);
