/*
 * Runs the bifurcation sweep once and checks its point list and console listing against each
 * other's size and against known values. The fixture holds both results in static members, which
 * the tests only read, so their order does not matter.
 */
#include "experiments/bifurcation.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console_text.h"
#include "plot/plot_mapping.h"

namespace {

class Sweep : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CapturedOutput output;
    SweepBifurcation(points_);
    lines_ = Lines(output.Text());
  }
  static PointList points_;
  static std::vector<std::string> lines_;
};

// The leftover point shows that the sweep empties the list first: kept, it would make 9633 points
// instead of 301 lambdas x 32 = 9632.
PointList Sweep::points_{DataPoint(9, 9)};
std::vector<std::string> Sweep::lines_;

TEST_F(Sweep, VisitsThreeHundredAndOneLambdas) {
  ASSERT_EQ(points_.size(), 9632u);
  ASSERT_EQ(lines_.size(), 9632u);
  std::set<float> lambdas;
  for (const DataPoint& point : points_) lambdas.insert(point.x);
  EXPECT_EQ(lambdas.size(), 301u);
  EXPECT_EQ(*lambdas.begin(), 1.0f);
  EXPECT_EQ(*lambdas.rbegin(), 4.0f);  // 3.9999999999999583 narrowed
}

TEST_F(Sweep, ListsTheDoubleValuesWithTheIndexRestartingPerLambda) {
  const std::vector<std::string> first{"[0] 1 0.000984568", "[1] 1 0.000983599",
                                       "[2] 1 0.000982631"};
  const std::vector<std::string> lastColumn{"[0] 4 0.640119", "[1] 4 0.921467", "[2] 4 0.289463"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines_[i], first[i]);
    // The last of the 301 columns starts at 300 x 32 = 9600.
    EXPECT_EQ(lines_[9600 + i], lastColumn[i]);
  }
  EXPECT_EQ(lines_[32], "[0] 1.01 0.00990135");
  EXPECT_EQ(lines_.back(), "[31] 4 0.952311");
}

TEST_F(Sweep, PlotsBetweenTheScannedRanges) {
  // With nullopt the y range comes from the points themselves.
  EXPECT_EQ(ScaleLines(FindRanges(points_, {0.1f, std::nullopt})),
            "Determinazione dei fattori di scala per il Plot \n"
            "asse X da 1 a 4\n"
            "asse Y da 0.00095538 a 0.994955\n");
}

}  // namespace
