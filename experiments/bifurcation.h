// The bifurcation diagram: where the orbit settles for lambda from 1 to 4.
#pragma once

#include "experiments/data_point.h"

constexpr int SettlingSteps = 1000;
constexpr int SamplesPerLambda = 32;

// Fills `points` with (lambda, x) for 32 settled values at each lambda from 1
// in steps of 0.01 while below 4, listing each with the double values.
void SweepBifurcation(PointList& points);
