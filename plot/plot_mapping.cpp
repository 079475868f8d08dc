/*
 * Scales a point list to fit a window: FindRanges scans the data values, and MapToPlotArea turns
 * each value into a fraction of its range, then into centimetres within the area from PlotAreaFor.
 * The mapping overwrites the points, so ranges must be found and printed from the original values
 * first.
 */
#include "plot/plot_mapping.h"

#include <ostream>

PlotArea PlotAreaFor(float drawingWidthCm, float drawingHeightCm) {
  return {0.5f, 0.5f, drawingWidthCm - 1, drawingHeightCm - 1};
}

namespace {

void Widen(ValueRange& range, float value) {
  if (value < range.low) range.low = value;
  if (value > range.high) range.high = value;
}

// Where a value lies between low and high, as a fraction; 0 for a zero
// range, which would otherwise divide by zero.
double Fraction(float value, ValueRange range) {
  // Widened to double before subtracting, so two floats of opposite sign near the limit cannot
  // overflow.
  const double span = static_cast<double>(range.high) - range.low;
  if (span == 0) return 0;
  return (static_cast<double>(value) - range.low) / span;
}

}  // namespace

PlotRanges FindRanges(const PointList& points, const PlotSettings& settings) {
  PlotRanges ranges;
  if (!points.empty()) {
    ranges.x = {points[0].x, points[0].x};
    ranges.y = {points[0].y, points[0].y};
    for (size_t i = 1; i < points.size(); ++i) {
      Widen(ranges.x, points[i].x);
      Widen(ranges.y, points[i].y);
    }
  }
  // Replaces the scanned range even for an empty list; points outside it are not clamped and map
  // beyond the area.
  if (settings.fixedYRange) ranges.y = *settings.fixedYRange;
  return ranges;
}

void PrintScaleLines(std::ostream& out, const PlotRanges& ranges) {
  out << "Determinazione dei fattori di scala per il Plot " << std::endl;
  out << "asse X da " << ranges.x.low << " a " << ranges.x.high << std::endl;
  out << "asse Y da " << ranges.y.low << " a " << ranges.y.high << std::endl;
}

void MapToPlotArea(PointList& points, const PlotRanges& ranges, const PlotArea& area) {
  const float bottom = area.top + area.height;
  for (DataPoint& point : points) {
    // Y is flipped because centimetres grow downwards: with top 0.5, height 7 and range 0 to 10,
    // value 10 lands at 0.5 and value 0 at 7.5.
    point = DataPoint(Fraction(point.x, ranges.x) * area.width + area.left,
                      bottom - Fraction(point.y, ranges.y) * area.height);
  }
}
