/*
 * Checks the visit histogram from counting to plotting. Series come from GenerateSeries or are
 * built by hand, BuildVisitHistogram turns them into 100 bins, and the last tests pass those bins
 * through FindRanges and MapToPlotArea. In a bin, x is the bin number and y the count, so the
 * histogram is itself a point list that can be plotted.
 */
#include "experiments/histogram.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "console_text.h"
#include "experiments/logistic.h"
#include "plot/plot_mapping.h"

namespace {

// Asking for 100 steps stores 101 points, x_0 to x_100. The listing printed on the way is captured
// and dropped, to keep it out of the test output.
PointList HistogramFor(float lambda) {
  PointList series;
  CapturedOutput quiet;
  GenerateSeries(lambda, 100, 0.1f, series);
  PointList histogram{DataPoint(5, 5)};  // rewritten whole
  BuildVisitHistogram(series, histogram);
  return histogram;
}

// Sums the counts, to show how many values were kept in total, whichever bins they fell in.
float Total(const PointList& histogram) {
  float total = 0;
  for (const DataPoint& bin : histogram) total += bin.y;
  return total;
}

struct HistogramCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  float lambda;
  std::vector<std::pair<int, float>> bins;  // every bin that is not empty, and its count
};

class VisitHistogram : public testing::TestWithParam<HistogramCase> {};

TEST_P(VisitHistogram, CountsTheValuesFromIndexThirtyOn) {
  const HistogramCase& c = GetParam();
  const PointList histogram = HistogramFor(c.lambda);
  ASSERT_EQ(histogram.size(), 100u);
  // Bins the case does not name stay at 0 here, so a count that lands in a wrong bin fails as
  // well. Where no value is dropped the counts add up to 101 - 30 = 71, as in 36 + 35 for the
  // two-cycle.
  std::vector<float> expected(100, 0.0f);
  for (const auto& [bin, count] : c.bins) expected[bin] = count;
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(histogram[k].x, static_cast<float>(k));
    EXPECT_EQ(histogram[k].y, expected[k]) << "bin " << k;
  }
}

// The counts are the orbit's floats x_30 ... x_100, worked out in Python's
// IEEE doubles: bin trunc(100 x), counted when it is 0 ... 99.
INSTANTIATE_TEST_SUITE_P(
    Lambdas, VisitHistogram,
    testing::Values(HistogramCase{"FixedPoint", 2.0f, {{50, 71}}},
                    HistogramCase{"TwoCycle", 3.2f, {{51, 36}, {79, 35}}},
                    HistogramCase{"Chaotic",
                                  3.7f,
                                  {{25, 2}, {26, 2}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {34, 1},
                                   {35, 1}, {36, 1}, {40, 2}, {44, 1}, {46, 1}, {48, 1}, {50, 1},
                                   {52, 2}, {55, 1}, {56, 1}, {58, 1}, {61, 2}, {63, 1}, {66, 2},
                                   {67, 2}, {69, 2}, {70, 1}, {71, 3}, {72, 2}, {73, 2}, {74, 2},
                                   {75, 2}, {76, 3}, {78, 3}, {80, 1}, {81, 2}, {82, 2}, {83, 1},
                                   {84, 1}, {85, 2}, {87, 2}, {89, 3}, {90, 1}, {91, 2}, {92, 5}}},
                    // All 71 values lie within 1e-10 of 0, 35 of them below it: bin 0
                    // holds them all.
                    HistogramCase{"ValuesJustBelowZeroCountInBinZero", -0.5f, {{0, 71}}},
                    // The orbit alternates between about -0.07 and 0.07: only the 36
                    // positive values count.
                    HistogramCase{"NegativeValuesDropped", -1.0f, {{5, 5}, {6, 19}, {7, 12}}},
                    HistogramCase{"RunAwayValuesDropped", 4.1f, {}}),
    [](const testing::TestParamInfo<HistogramCase>& info) { return info.param.name; });

// The five visits are those of bin 92 in the table above.
TEST(VisitHistogram, ChaoticCountsPeakAtFive) {
  float largest = 0;
  for (const DataPoint& bin : HistogramFor(3.7f)) largest = std::max(largest, bin.y);
  EXPECT_EQ(largest, 5.0f);
}

TEST(VisitHistogram, TruncatesAndKeepsEveryIndexInside) {
  const float inf = std::numeric_limits<float>::infinity();
  // These points would all fall in bin 50, which is checked to be empty below.
  PointList series(TransientLength, DataPoint(0, 0.5));  // not counted
  // Scaled by 100 and truncated toward zero, -0.005 gives 0 and counts, while -0.011 gives -1 and
  // 1.0 gives 100, both outside 0 ... 99. The huge values are dropped too, which leaves four.
  for (double y : {0.29, 0.0, -0.005, 0.999999, 1.0, -0.011, 1e30, -1e30})
    series.emplace_back(0, y);
  series.emplace_back(0, inf);
  series.emplace_back(0, -inf);
  // Infinities and NaN have no integer value, so they must be ruled out before any conversion to a
  // bin index.
  series.emplace_back(0, std::numeric_limits<double>::quiet_NaN());
  PointList histogram;
  BuildVisitHistogram(series, histogram);

  ASSERT_EQ(histogram.size(), 100u);
  EXPECT_EQ(histogram[28].y, 1);  // 0.29f is 0.28999999...
  EXPECT_EQ(histogram[0].y, 2);   // 0 and -0.005
  EXPECT_EQ(histogram[99].y, 1);
  EXPECT_EQ(histogram[50].y, 0);
  EXPECT_EQ(Total(histogram), 4);
}

TEST(VisitHistogram, ShortSeriesLeavesEveryBinEmpty) {
  PointList histogram;
  // Ten points end before the transient does, so nothing is counted, yet the 100 bins must still
  // be there.
  BuildVisitHistogram(PointList(10, DataPoint(0, 0.5)), histogram);
  EXPECT_EQ(histogram.size(), 100u);
  EXPECT_EQ(Total(histogram), 0);
}

const PlotSettings fromData{0.1f, std::nullopt};

TEST(HistogramPlot, FitsTheSquareWindow) {
  PointList histogram = HistogramFor(2.0f);
  const PlotRanges ranges = FindRanges(histogram, fromData);
  EXPECT_EQ(ScaleLines(ranges),
            "Determinazione dei fattori di scala per il Plot \n"
            "asse X da 0 a 99\n"
            "asse Y da 0 a 71\n");
  MapToPlotArea(histogram, ranges, PlotAreaFor(10, 10));
  // Bin 50 of 0 ... 99 lies at 0.5 + 50 / 99 x 9 cm. Its count of 71 is the highest, which puts it
  // on the top edge at 0.5.
  EXPECT_NEAR(histogram[50].x, 5.04545f, 5e-6f);
  EXPECT_EQ(histogram[50].y, 0.5f);
  EXPECT_EQ(histogram[49].y, 9.5f);  // empty bins lie on the x axis
}

TEST(HistogramPlot, WithEveryValueDroppedTheBinsLieOnTheAxis) {
  PointList histogram = HistogramFor(4.1f);
  const PlotRanges ranges = FindRanges(histogram, fromData);
  // The y range is 0 ... 0 here, so the mapping must not divide by its width; each bin goes to the
  // low edge, 9.5 cm down.
  EXPECT_EQ(ranges.y.high, 0.0f);
  MapToPlotArea(histogram, ranges, PlotAreaFor(10, 10));
  for (const DataPoint& bin : histogram) EXPECT_EQ(bin.y, 9.5f);
}

}  // namespace
