// The logistic map x -> lambda x (1 - x) and its orbits.
#pragma once

#include "experiments/data_point.h"

// x (lambda (1 - x)), every operation rounded to double on its own.
double LogisticStep(float lambda, double x);

// Fills `series` with (n, x_n) for n = 0 ... count, from x0, and lists
// x_0 ... x_(count-1) as they are stored.
void GenerateSeries(float lambda, int count, float x0, PointList& series);
