/*
 * Feeds typed text to AskForLambda through std::cin and checks the returned number and the prompt.
 * LambdaFrom swaps the stream buffers for one call and puts the keyboard back before its local
 * input stream goes away.
 */
#include "experiments/dialogue.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <sstream>

#include "console_text.h"

namespace {

// What AskForLambda makes of a typed line.
float LambdaFrom(const std::string& typed, std::string* said = nullptr) {
  std::istringstream input(typed);
  std::streambuf* keyboard = std::cin.rdbuf(input.rdbuf());
  CapturedOutput output;
  const float lambda = AskForLambda();
  std::cin.rdbuf(keyboard);
  std::cin.clear();
  if (said) *said = output.Text();
  return lambda;
}

TEST(AskForLambda, PromptsOnTheHeadlinesNextLine) {
  std::string said;
  EXPECT_EQ(LambdaFrom("3.7\n", &said), 3.7f);
  // The prompt ends without a newline, so the answer is typed on the same line.
  EXPECT_EQ(said, "calcolo della vorlant\nvalore del parametro lambda ");
}

TEST(AskForLambda, ReadsASinglePrecisionNumberOrLeavesZero) {
  const struct {
    const char* typed;
    float lambda;
  } cases[] = {
      {"  2\n", 2.0f},
      {"-1", -1.0f},
      {"4.1e0 more", 4.1f},
      {"abc\n", 0.0f},
      {"\n", 0.0f},
      {"", 0.0f},
      {"1e39\n", std::numeric_limits<float>::max()},  // out of range: the largest float
  };
  // Compared exactly: reading must round straight to float, as the literals do.
  for (const auto& c : cases) EXPECT_EQ(LambdaFrom(c.typed), c.lambda) << c.typed;
}

}  // namespace
