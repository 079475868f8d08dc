/*
 * Checks how values become window centimetres. FindRanges takes the lowest and highest x and y, or
 * a fixed y range from the settings, and MapToPlotArea overwrites the points with positions inside
 * the area PlotAreaFor leaves. The window's y grows downward, so the highest value gets the
 * smallest y. Ranges must be taken before mapping, because the original values are gone
 * afterwards.
 */
#include "plot/plot_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "console_text.h"
#include "experiments/logistic.h"

namespace {

const PlotSettings fromData{0.1f, std::nullopt};
// The fixed range applies to y alone; x is scanned from the points.
const PlotSettings fixedZeroToOneAndHalf{0.25f, ValueRange{0, 1.5f}};

PointList Series(float lambda) {
  PointList series;
  CapturedOutput quiet;
  GenerateSeries(lambda, 100, 0.1f, series);
  return series;
}

TEST(PlotArea, LeavesHalfACentimetreOnEverySide) {
  const PlotArea area = PlotAreaFor(20, 10);
  EXPECT_EQ(area.left, 0.5f);
  EXPECT_EQ(area.top, 0.5f);
  EXPECT_EQ(area.width, 19.0f);
  EXPECT_EQ(area.height, 9.0f);
}

TEST(PlotMapping, FitsASeriesIntoTheWideWindow) {
  PointList series = Series(3.2f);
  const PlotRanges ranges = FindRanges(series, fromData);
  EXPECT_EQ(ScaleLines(ranges),
            "Determinazione dei fattori di scala per il Plot \n"
            "asse X da 0 a 100\n"
            "asse Y da 0.1 a 0.799456\n");

  const float top = ranges.y.high;
  MapToPlotArea(series, ranges, PlotAreaFor(20, 10));
  EXPECT_EQ(series[0].x, 0.5f);
  EXPECT_EQ(series[0].y, 9.5f);
  EXPECT_FLOAT_EQ(series[100].x, 19.5f);
  EXPECT_NEAR(series[100].y, 4.18529f, 5e-6f);
  int onTopEdge = 0;
  // The mapping has overwritten the series, so the same one is generated again to find which
  // points held the highest value.
  PointList raw = Series(3.2f);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].y != top) continue;
    EXPECT_EQ(series[i].y, 0.5f);
    ++onTopEdge;
  }
  // Keeps the loop from passing without having compared a single point.
  EXPECT_GT(onTopEdge, 0);
}

TEST(PlotMapping, FixedRangeReplacesTheScannedOne) {
  PointList points{DataPoint(0, 0.75), DataPoint(10, 3), DataPoint(5, -1)};
  const PlotRanges ranges = FindRanges(points, fixedZeroToOneAndHalf);
  EXPECT_EQ(ScaleLines(ranges),
            "Determinazione dei fattori di scala per il Plot \n"
            "asse X da 0 a 10\n"
            "asse Y da 0 a 1.5\n");
  MapToPlotArea(points, ranges, PlotAreaFor(20, 10));
  // 0.75 is half of 1.5, so it lies half of the 9 cm height above the bottom: 9.5 - 4.5 = 5.
  // Values outside the range are not clamped: 3 lands at -8.5 and -1 at 15.5.
  EXPECT_EQ(points[0].y, 5.0f);
  EXPECT_LT(points[1].y, 0.0f);   // above the window
  EXPECT_GT(points[2].y, 10.0f);  // below it
}

TEST(PlotMapping, MappingTwiceMapsTheMappedValues) {
  PointList points{DataPoint(0, 0), DataPoint(4, 2)};
  const PlotArea area = PlotAreaFor(10, 10);
  MapToPlotArea(points, FindRanges(points, fromData), area);
  EXPECT_EQ(points[1].x, 9.5f);
  EXPECT_EQ(points[1].y, 0.5f);
  // The second pass treats centimetres as data. The first point's 9.5 is now the highest y and
  // moves to the top edge, so the picture is turned upside down.
  MapToPlotArea(points, FindRanges(points, fromData), area);
  EXPECT_EQ(points[0].x, 0.5f);  // 0.5 ... 9.5 spread over 0.5 ... 9.5 again
  EXPECT_EQ(points[0].y, 0.5f);  // the old bottom edge is the new top
}

// Equal values make both ranges zero wide, where a plain division would give 0 / 0; the points
// must land at the left and bottom edges instead.
TEST(PlotMapping, ZeroRangesPutValuesOnTheLowEdge) {
  PointList points{DataPoint(3, 2), DataPoint(3, 2)};
  const PlotRanges ranges = FindRanges(points, fromData);
  MapToPlotArea(points, ranges, PlotAreaFor(10, 10));
  for (const DataPoint& point : points) {
    EXPECT_EQ(point.x, 0.5f);
    EXPECT_EQ(point.y, 9.5f);
  }
}

TEST(PlotMapping, EmptyListHasZeroRanges) {
  PointList none;
  EXPECT_EQ(ScaleLines(FindRanges(none, fromData)),
            "Determinazione dei fattori di scala per il Plot \n"
            "asse X da 0 a 0\n"
            "asse Y da 0 a 0\n");
  // A fixed y range does not depend on there being points.
  EXPECT_EQ(FindRanges(none, fixedZeroToOneAndHalf).y.high, 1.5f);
  // Its zero ranges put any point on the low edges.
  PointList points{DataPoint(3, 2), DataPoint(-1, 7)};
  MapToPlotArea(points, FindRanges(none, fromData), PlotAreaFor(10, 10));
  for (const DataPoint& point : points) {
    EXPECT_EQ(point.x, 0.5f);
    EXPECT_EQ(point.y, 9.5f);
  }
}

TEST(PlotMapping, InfiniteValuesGiveNoFinitePosition) {
  const float inf = std::numeric_limits<float>::infinity();
  PointList points{DataPoint(0, 0.5), DataPoint(1, -inf)};
  // The fixed y range keeps the infinity out of the scale, so the finite point still maps to 9.5 -
  // 3 = 6.5. The infinite one stays non-finite, and the figures draw nothing at such a position.
  const PlotRanges ranges = FindRanges(points, fixedZeroToOneAndHalf);
  MapToPlotArea(points, ranges, PlotAreaFor(20, 10));
  EXPECT_TRUE(std::isfinite(points[0].y));
  EXPECT_FALSE(std::isfinite(points[1].y));
}

}  // namespace
