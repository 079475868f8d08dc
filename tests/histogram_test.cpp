#include "experiments/histogram.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "console_text.h"
#include "experiments/logistic.h"
#include "plot/plot_mapping.h"

namespace {

PointList HistogramFor(float lambda) {
  PointList series;
  CapturedOutput quiet;
  GenerateSeries(lambda, 100, 0.1f, series);
  PointList histogram{DataPoint(5, 5)};  // rewritten whole
  BuildVisitHistogram(series, histogram);
  return histogram;
}

float Total(const PointList& histogram) {
  float total = 0;
  for (const DataPoint& bin : histogram) total += bin.y;
  return total;
}

struct HistogramCase {
  const char* name;
  float lambda;
  std::vector<std::pair<int, float>> bins;  // bin, count
  float total;
};

class VisitHistogram : public testing::TestWithParam<HistogramCase> {};

TEST_P(VisitHistogram, CountsTheValuesFromIndexThirtyOn) {
  const HistogramCase& c = GetParam();
  const PointList histogram = HistogramFor(c.lambda);
  ASSERT_EQ(histogram.size(), 100u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(histogram[k].x, static_cast<float>(k));
  for (const auto& [bin, count] : c.bins) EXPECT_EQ(histogram[bin].y, count) << "bin " << bin;
  EXPECT_EQ(Total(histogram), c.total);
}

// Outside [0, 1) the bin index leaves 0 ... 99: such values are dropped.
INSTANTIATE_TEST_SUITE_P(
    Lambdas, VisitHistogram,
    testing::Values(HistogramCase{"FixedPoint", 2.0f, {{50, 71}, {49, 0}, {51, 0}}, 71},
                    HistogramCase{"TwoCycle", 3.2f, {{51, 36}, {79, 35}}, 71},
                    HistogramCase{"Chaotic", 3.7f, {{25, 2}, {26, 2}, {27, 1}}, 71},
                    HistogramCase{"NegativeValuesDropped", -1.0f, {}, 36},
                    HistogramCase{"RunAwayValuesDropped", 4.1f, {}, 0}),
    [](const testing::TestParamInfo<HistogramCase>& info) { return info.param.name; });

TEST(VisitHistogram, ChaoticCountsPeakAtFive) {
  float largest = 0;
  for (const DataPoint& bin : HistogramFor(3.7f)) largest = std::max(largest, bin.y);
  EXPECT_EQ(largest, 5.0f);
}

TEST(VisitHistogram, TruncatesAndKeepsEveryIndexInside) {
  const float inf = std::numeric_limits<float>::infinity();
  PointList series(TransientLength, DataPoint(0, 0.5));  // not counted
  for (double y : {0.29, 0.0, -0.005, 0.999999, 1.0, -0.011, 1e30, -1e30})
    series.emplace_back(0, y);
  series.emplace_back(0, inf);
  series.emplace_back(0, -inf);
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
  EXPECT_NEAR(histogram[50].x, 5.04545f, 5e-6f);
  EXPECT_EQ(histogram[50].y, 0.5f);
  EXPECT_EQ(histogram[49].y, 9.5f);  // empty bins lie on the x axis
}

TEST(HistogramPlot, WithEveryValueDroppedTheBinsLieOnTheAxis) {
  PointList histogram = HistogramFor(4.1f);
  const PlotRanges ranges = FindRanges(histogram, fromData);
  EXPECT_EQ(ranges.y.high, 0.0f);
  MapToPlotArea(histogram, ranges, PlotAreaFor(10, 10));
  for (const DataPoint& bin : histogram) EXPECT_EQ(bin.y, 9.5f);
}

}  // namespace
