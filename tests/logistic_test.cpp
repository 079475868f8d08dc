/*
 * Checks the logistic series at three levels: one LogisticStep, the points GenerateSeries stores,
 * and the lines it prints. The running value is a double, the stored points are floats and the
 * listing shows six significant digits, so each level has its own expected values. Comparisons are
 * exact, which makes a changed order of operations or an early narrowing show up as a failure.
 */
#include "experiments/logistic.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console_text.h"

namespace {

// One lambda with the lines expected at the start and at the end of its listing. Either list may
// be short or empty; lines between them are not compared.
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

  // An ASSERT, since the loops below index the lines and must not run on a shorter listing.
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

// The expected values are IEEE doubles and floats worked out in Python
// (float.hex).
TEST(LogisticStep, RoundsEachOperationOfXTimesLambdaTimesOneMinusX) {
  // The hexadecimal literals give the exact bits, so a result that is off by one unit in the last
  // place fails.
  const struct {
    float lambda;
    double x;
    double next;
  } cases[] = {
      {2.0f, 0.5, 0.5},
      {4.0f, 0.5, 1.0},
      // lambda is the float nearest 3.7, not the double
      {3.7f, 0x1.99999ap-4, 0x1.54fdf44bc6a8p-2},
      // (lambda x) (1 - x) and lambda (x (1 - x)) both give 0x1.d4c460d74d1abp-1
      {3.7f, 0x1.cc4762bc72882p-2, 0x1.d4c460d74d1acp-1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogisticStep(c.lambda, c.x), c.next) << c.lambda << " " << c.x;
}

TEST(Series, StoresOneMorePointThanItListsInSinglePrecision) {
  PointList series{DataPoint(7, 7)};  // emptied first
  CapturedOutput output;
  GenerateSeries(3.7f, 100, 0.1f, series);

  ASSERT_EQ(series.size(), 101u);
  for (int n = 0; n <= 100; ++n) EXPECT_EQ(series[n].x, static_cast<float>(n));
  // The running value is a double and the stored floats are its nearest
  // neighbours: stepping the floats instead would store 0x1.15697p-1 as x_3.
  const std::pair<int, float> stored[] = {
      {0, 0x1.99999ap-4f},  {1, 0x1.54fdf4p-2f},  {2, 0x1.a4c46p-1f},    {3, 0x1.156972p-1f},
      {50, 0x1.c02db6p-1f}, {99, 0x1.d91498p-1f}, {100, 0x1.0a1caep-2f},
  };
  // Point 100 is stored but has no line in the listing, which stops at index 99.
  for (const auto& [n, y] : stored) EXPECT_EQ(series[n].y, y) << "point " << n;
}

// At lambda 4 the largest value of 4 x (1 - x) is 1, reached at x = 0.5, so the orbit may touch
// the bounds but not cross them.
TEST(Series, StaysWithinTheUnitIntervalAtFour) {
  PointList series;
  CapturedOutput output;
  GenerateSeries(4.0f, 100, 0.1f, series);
  for (const DataPoint& point : series) {
    EXPECT_GE(point.y, 0.0f);
    EXPECT_LE(point.y, 1.0f);
  }
}

// Once x exceeds 1 the factor 1 - x is negative, and from then on the size roughly squares at each
// step. From below -1e30 the next value is beyond -4e60, which a float can only hold as minus
// infinity.
TEST(Series, RunsOffToMinusInfinityAboveFour) {
  PointList series;
  CapturedOutput output;
  GenerateSeries(4.1f, 100, 0.1f, series);
  EXPECT_EQ(series.size(), 101u);
  EXPECT_LT(series[24].y, -1e30f);
  EXPECT_EQ(series[25].y, -std::numeric_limits<float>::infinity());
  // By the last line the double has overflowed as well, and the stream prints it as -inf.
  EXPECT_NE(output.Text().find("[99] 99 -inf"), std::string::npos);
}

// Six significant digits: 0.1f widened to double still prints as 0.1, and 1234567 becomes
// 1.23457e+06.
TEST(PointLine, UsesTheDefaultStreamFormat) {
  CapturedOutput output;
  PrintPointLine(0, 0.1f, 20);
  PrintPointLine(-3, 1e-5, 1234567.0);
  EXPECT_EQ(output.Text(), "[0] 0.1 20\n[-3] 1e-05 1.23457e+06\n");
}

}  // namespace
