#include "experiments/logistic.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "console_text.h"

namespace {

struct SeriesCase {
  const char* name;
  float lambda;
  std::vector<std::string> first;
  std::vector<std::string> last;
};

class SeriesListing : public testing::TestWithParam<SeriesCase> {};

TEST_P(SeriesListing, ListsOneHundredExactLines) {
  const SeriesCase& c = GetParam();
  PointList series;
  CapturedOutput output;
  GenerateSeries(c.lambda, 100, 0.1f, series);
  const auto lines = Lines(output.Text());

  ASSERT_EQ(lines.size(), 100u);
  for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(lines[i], c.first[i]);
  for (size_t i = 0; i < c.last.size(); ++i) EXPECT_EQ(lines[100 - c.last.size() + i], c.last[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Lambdas, SeriesListing,
    testing::Values(SeriesCase{"Chaotic",
                               3.7f,
                               {"[0] 0 0.1", "[1] 1 0.333", "[2] 2 0.821811", "[3] 3 0.54182",
                                "[4] 4 0.918529"},
                               {"[97] 97 0.845457", "[98] 98 0.483439", "[99] 99 0.923985"}},
                    SeriesCase{"FixedPoint",
                               2.0f,
                               {"[0] 0 0.1", "[1] 1 0.18", "[2] 2 0.2952", "[3] 3 0.416114"},
                               {"[98] 98 0.5", "[99] 99 0.5"}},
                    SeriesCase{"FullyChaotic",
                               4.0f,
                               {"[0] 0 0.1", "[1] 1 0.36", "[2] 2 0.9216", "[3] 3 0.289014"},
                               {}}),
    [](const testing::TestParamInfo<SeriesCase>& info) { return info.param.name; });

TEST(Series, StoresOneMorePointThanItListsInSinglePrecision) {
  PointList series{DataPoint(7, 7)};  // emptied first
  CapturedOutput output;
  GenerateSeries(3.7f, 100, 0.1f, series);

  ASSERT_EQ(series.size(), 101u);
  // The running value is a double: the stored floats are its nearest
  // neighbours, not the result of stepping the floats.
  double x = 0.1f;
  for (int n = 0; n <= 100; ++n) {
    EXPECT_EQ(series[n].x, static_cast<float>(n));
    EXPECT_EQ(series[n].y, static_cast<float>(x)) << "point " << n;
    x = LogisticStep(3.7f, x);
  }
  EXPECT_EQ(series[0].y, 0.1f);
}

TEST(Series, StaysWithinTheUnitIntervalAtFour) {
  PointList series;
  CapturedOutput output;
  GenerateSeries(4.0f, 100, 0.1f, series);
  for (const DataPoint& point : series) {
    EXPECT_GE(point.y, 0.0f);
    EXPECT_LE(point.y, 1.0f);
  }
}

TEST(Series, RunsOffToMinusInfinityAboveFour) {
  PointList series;
  CapturedOutput output;
  GenerateSeries(4.1f, 100, 0.1f, series);
  EXPECT_EQ(series.size(), 101u);
  EXPECT_LT(series[24].y, -1e30f);
  EXPECT_EQ(series[25].y, -std::numeric_limits<float>::infinity());
  EXPECT_NE(output.Text().find("[99] 99 -inf"), std::string::npos);
}

TEST(PointLine, UsesTheDefaultStreamFormat) {
  CapturedOutput output;
  PrintPointLine(0, 0.1f, 20);
  PrintPointLine(-3, 1e-5, 1234567.0);
  EXPECT_EQ(output.Text(), "[0] 0.1 20\n[-3] 1e-05 1.23457e+06\n");
}

}  // namespace
