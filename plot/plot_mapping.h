// Fitting a point list into a window's plot area: the ranges, their report
// and the mapping into centimetres. Plain computation, no window needed.
#pragma once

#include <iosfwd>
#include <optional>

#include "experiments/data_point.h"

struct ValueRange {
  float low = 0;
  float high = 0;
};

// A build's fixed plot constants.
struct PlotSettings {
  float dotSizeCm;
  std::optional<ValueRange> fixedYRange;  // replaces the scanned y range
};

struct PlotRanges {
  ValueRange x;
  ValueRange y;
};

// The plot area inside a drawing area, 0.5 cm in from every side.
struct PlotArea {
  float left;
  float top;
  float width;
  float height;
};

PlotArea PlotAreaFor(float drawingWidthCm, float drawingHeightCm);

// Smallest and largest x and y (strict comparisons, from the first point
// on); the fixed y range where the settings carry one. An empty list has the
// ranges 0 ... 0.
PlotRanges FindRanges(const PointList& points, const PlotSettings& settings);

// The three scale lines.
void PrintScaleLines(std::ostream& out, const PlotRanges& ranges);

// Rewrites every point into plot-area centimetres: low x on the left edge,
// high y on the top edge. A zero range puts every value on its low edge.
void MapToPlotArea(PointList& points, const PlotRanges& ranges, const PlotArea& area);
