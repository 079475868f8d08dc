// Showing a point list in a window: scale report, axes, one dot per point.
#pragma once

#include "experiments/data_point.h"
#include "kit/ezwin.h"
#include "plot/plot_mapping.h"

// Scans the ranges, prints the scale lines, rewrites `points` into window
// centimetres and draws the two arrowed axes.
void ScaleToWindow(SimpleWindow& window, PointList& points, const PlotSettings& settings);

// ScaleToWindow, then one red dot of the settings' size per point, in order.
void PlotPoints(SimpleWindow& window, PointList& points, const PlotSettings& settings);
