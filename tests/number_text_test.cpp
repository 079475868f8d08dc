/*
 * Compares WriteDefaultNumber with the default format of a C++ stream, which it must match
 * character for character wherever it writes anything. An empty result means that the number is
 * left to the stream, so it counts as neither right nor wrong in the sweep. The table pins down
 * which numbers are written and which are left; the sweep then looks for differences over a large
 * set of doubles.
 */
#include "experiments/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

std::string StreamText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The quick text, or "" where it leaves the number to the stream.
std::string QuickText(double value) {
  char text[DefaultNumberMaxLength];
  // The string takes its extent from what WriteDefaultNumber returns, so the buffer needs no
  // terminating zero.
  return std::string(text, WriteDefaultNumber(value, text));
}

struct NumberCase {
  const char* name;
  double value;
  const char* text;  // "" where the stream decides
};

class DefaultNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(DefaultNumber, IsTheStreamsTextOrLeftToIt) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(QuickText(c.value), c.text);
  // Checks the table itself against the stream, so a mistyped expected text cannot pass.
  if (*c.text != '\0') {
    EXPECT_EQ(StreamText(c.value), c.text);
  }
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Rounding to six digits decides the format, not the raw value: 999999.6 becomes 1e+06 and is left
// to the stream, while 0.0000999999999 becomes 0.0001 and is written. 123456.5 lies halfway
// between two six-digit numbers and is left as well.
INSTANTIATE_TEST_SUITE_P(
    Values, DefaultNumber,
    testing::Values(NumberCase{"Zero", 0.0, "0"}, NumberCase{"NegativeZero", -0.0, ""},
                    NumberCase{"Index", 20, "20"}, NumberCase{"FloatTenth", 0.1f, "0.1"},
                    NumberCase{"SixDigits", 0.821811, "0.821811"},
                    NumberCase{"RoundsUp", 0.33300000429153442, "0.333"},
                    NumberCase{"Negative", -2.94e8 / 1e6, "-294"},
                    NumberCase{"LastColumn", 3.9999999999999583, "4"},
                    NumberCase{"SmallestFixed", 1e-4, "0.0001"},
                    NumberCase{"RoundsIntoFixed", 0.0000999999999, "0.0001"},
                    NumberCase{"BelowFixed", 0.0000999994, ""}, NumberCase{"Tiny", 1e-300, ""},
                    NumberCase{"Subnormal", 5e-324, ""},
                    NumberCase{"LargestFixed", 999999.4, "999999"},
                    NumberCase{"RoundsIntoExponent", 999999.6, ""}, NumberCase{"Million", 1e6, ""},
                    NumberCase{"TieLeftToStream", 0.5000005, ""},
                    NumberCase{"ExactTie", 2.5, "2.5"},
                    NumberCase{"ExactTieAtSixthDigit", 1234565.0 / 10, ""},
                    NumberCase{"Infinite", -Infinity, ""},
                    NumberCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), ""}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

// Every value the quick text writes is the stream's, in every decade it
// writes and at the edges of each: random doubles by their bits, and the
// neighbours of the powers of ten and of the ties at the sixth digit.
TEST(DefaultNumberSweep, MatchesTheStreamWhereverItWrites) {
  // The fixed seed repeats the same engine output in each run, so a failure can be reproduced.
  std::mt19937_64 random(20261225);
  long written = 0;
  long failures = 0;
  auto check = [&](double value) {
    const std::string quick = QuickText(value);
    if (quick.empty()) return;
    ++written;
    // The counter goes up on each mismatch, but only the first ten are reported in detail.
    if (quick != StreamText(value) && ++failures <= 10) {
      ADD_FAILURE() << std::hexfloat << value << ": " << quick << " against " << StreamText(value);
    }
  };
  // Reaches past both ends of the range without an exponent, 1e-4 to 1e6, so the limits are
  // crossed too.
  std::uniform_real_distribution<double> exponents(-5.5, 6.5);
  for (int i = 0; i < 400000; ++i) {
    const double value = std::pow(10.0, exponents(random));
    check(value);
    check(-value);
  }
  for (int exponent = -6; exponent <= 6; ++exponent) {
    double edge = std::pow(10.0, exponent);
    for (int step = 0; step < 40; ++step) {
      check(edge);
      // Matters most in the first step, where it is the last double below the power of ten; the
      // edge itself climbs.
      check(std::nextafter(edge, 0.0));
      edge = std::nextafter(edge, Infinity);
    }
  }
  std::uniform_int_distribution<std::int64_t> sixDigits(100000, 999999);
  for (int i = 0; i < 20000; ++i) {
    // The remainder is cast before 4 is taken off, because the engine's numbers are unsigned. The
    // result is -4 ... 5, the decades written without an exponent.
    const int exponent = static_cast<int>(random() % 10) - 4;
    // Six digits and a half, scaled: 123456.5 with exponent 0 gives about 1.234565, halfway at the
    // sixth digit.
    const double tie =
        (static_cast<double>(sixDigits(random)) + 0.5) * std::pow(10.0, exponent - 5);
    double near = tie;
    // Four doubles down, then nine checks upward, cover the tie and four neighbours on each side.
    for (int step = 0; step < 4; ++step) near = std::nextafter(near, 0.0);
    for (int step = 0; step < 9; ++step) {
      check(near);
      near = std::nextafter(near, Infinity);
    }
  }
  EXPECT_EQ(failures, 0);
  // Without this a writer that left every number to the stream would pass. About 10 of the 12
  // decades drawn qualify, or some 667000 of the 800000 random values.
  EXPECT_GT(written, 600000);  // the random values written without an exponent, and more
}

}  // namespace
