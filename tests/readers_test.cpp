/*
 * Checks how pairs of numbers become points, whether they come from a stream, standard input or
 * dati.txt, and what is printed meanwhile. Table cases give texts to ReadPoints and compare the
 * count and the whole listing. The file tests work in a directory of their own, since dati.txt is
 * looked up in the current one. A failed reading ends the process, so it runs in a death test's
 * child, which leaves its standard output in a file for the parent to compare.
 */
#include "experiments/readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "console_text.h"

namespace {

struct ReadCase {
  const char* name;
  const char* text;
  const char* listing;  // what follows the count line and the heading
  size_t count;
};

class ReadPointsFrom : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadPointsFrom, ListsThePairsItRead) {
  const ReadCase& c = GetParam();
  std::istringstream input(c.text);
  // Starts with one point, so the count also shows that old contents are dropped: the empty text
  // must give 0, not 1.
  PointList points{DataPoint(7, 7)};
  CapturedOutput output;
  ReadPoints(input, points);
  EXPECT_EQ(points.size(), c.count);
  EXPECT_EQ(output.Text(), "numero dati letti:" + std::to_string(c.count) +
                               "\ncoordinate dei punti: \n" + c.listing);
}

// Only whole pairs count: "1 2 3" gives (1, 2) and the lone 3 is dropped. 1e39 fits a double but
// not a float, so it is listed as inf and the reading goes on, while 1e400 fits neither and ends
// it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadPointsFrom,
    testing::Values(
        ReadCase{"FourNumbers", "1 2 3 4", "[0] 1 2\n[1] 3 4\n", 2}, ReadCase{"Empty", "", "", 0},
        ReadCase{"HeaderLine", "x y\n1 2\n3 4\n", "", 0},
        ReadCase{"OddCount", "1 2 3", "[0] 1 2\n", 1}, ReadCase{"OnlyOneNumber", "5", "", 0},
        ReadCase{"WordWhereYShouldBe", "1 2 3 abc 4", "[0] 1 2\n", 1},
        ReadCase{"MixedBlanks", " 1\t2\n\n3 \t\r\n 4 ", "[0] 1 2\n[1] 3 4\n", 2},
        ReadCase{"ExponentsAndSigns", "1e3 -2.5e-3 -7 +0.1", "[0] 1000 -0.0025\n[1] -7 0.1\n", 2},
        ReadCase{"BeyondSinglePrecision", "1e39 -1e39 1e-50 3", "[0] inf -inf\n[1] 0 3\n", 2},
        ReadCase{"BeyondDoublePrecision", "1 2 1e400 3", "[0] 1 2\n", 1}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(ReadPoints, StoresSinglePrecision) {
  std::istringstream input("0.1 1e39");
  PointList points;
  CapturedOutput quiet;
  ReadPoints(input, points);
  ASSERT_EQ(points.size(), 1u);
  // The f matters: the double 0.1 differs from the float nearest to it, so comparing with 0.1
  // would fail.
  EXPECT_EQ(points[0].x, 0.1f);
  EXPECT_EQ(points[0].y, std::numeric_limits<float>::infinity());
}

// Standard input stays usable: the word that ended the reading comes next.
TEST(ReadPointsFromInput, LeavesTheRestToBeRead) {
  // In the second text the word stands where a y should be: the 3 is used up without giving a
  // point, yet the word must remain.
  const struct {
    const char* typed;
    size_t count;
  } cases[] = {{"1 2 3 4 stop here", 2}, {"1 2 3 stop here", 1}};
  for (const auto& c : cases) {
    std::istringstream input(c.typed);
    std::streambuf* keyboard = std::cin.rdbuf(input.rdbuf());
    PointList points;
    {
      CapturedOutput quiet;
      ReadPointsFromInput(points);
    }
    // Taken before the extraction and before the old buffer returns, because rdbuf with an
    // argument clears the stream's state.
    const bool usable = std::cin.good();
    std::string next;
    std::cin >> next;
    std::cin.rdbuf(keyboard);
    EXPECT_TRUE(usable) << c.typed;
    EXPECT_EQ(next, "stop") << c.typed;
    EXPECT_EQ(points.size(), c.count) << c.typed;
  }
}

constexpr const char* DirectoryVariable = "VORLANT_READ_TEST_DIRECTORY";

// An empty value removes the variable; _putenv_s does that by itself.
void SetDirectoryVariable(const std::string& value) {
#ifdef _WIN32
  _putenv_s(DirectoryVariable, value.c_str());
#else
  if (value.empty())
    unsetenv(DirectoryVariable);
  else
    setenv(DirectoryVariable, value.c_str(), 1);
#endif
}

// Runs in a fresh directory of its own. A death test's child process that
// starts the test afresh (as on Windows) finds the same directory through
// the environment.
class ReadPointsFromFile_ : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const char* inherited = std::getenv(DirectoryVariable);
    // An empty variable counts as unset. The process id and the test's name keep tests running at
    // the same time apart.
    directory_ = inherited && *inherited
                     ? std::filesystem::path(inherited)
                     : std::filesystem::temp_directory_path() /
                           ("vorlant-read-" + std::to_string(getpid()) + "-" + TestName());
    SetDirectoryVariable(directory_.string());
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  // A table case's name holds a slash, which must not make a subfolder.
  static std::string TestName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }
  void TearDown() override {
    // The directory is left before it is removed, as Windows refuses to delete a current
    // directory. Clearing the variable lets the next test in this process make its own.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
    SetDirectoryVariable("");
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

TEST_F(ReadPointsFromFile_, ReadsDatiTxtInTheCurrentDirectory) {
  std::ofstream("dati.txt") << "1 2\n3 4\n";
  PointList points;
  CapturedOutput output;
  ReadPointsFromFile(points);
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(output.Text(),
            "I dati verranno letti dal file dati.txt nella dir corrente\n"
            "numero dati letti:2\n"
            "coordinate dei punti: \n"
            "[0] 1 2\n"
            "[1] 3 4\n");
}

// A failure, reported as one: message on standard error, exit code 1, and
// nothing more on standard output than the first line.
void ReadIntoFile(const char* outputName) {
  // The death test matches standard error only, so standard output goes to a file. Aborting keeps
  // a failed redirection distinct from the expected exit code 1.
  if (!std::freopen(outputName, "w", stdout)) std::abort();
  PointList points;
  ReadPointsFromFile(points);
  // Reached only if the reading returns; code 0 then fails the test.
  std::exit(0);
}

std::string FileText(const char* name) {
  std::ifstream in(name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The ways dati.txt can fail to give text to read.
struct UnreadableCase {
  const char* name;
  void (*prepare)();
};

class ReadPointsFromUnreadableFile : public ReadPointsFromFile_,
                                     public testing::WithParamInterface<UnreadableCase> {};

TEST_P(ReadPointsFromUnreadableFile, SaysSoAndExitsWithOne) {
  // A child that starts the test afresh prepares the same directory again, which works because
  // create_directory accepts an existing one.
  GetParam().prepare();
  EXPECT_EXIT(ReadIntoFile("said.txt"), testing::ExitedWithCode(1),
              "^impossibile aprire il file!\n$");
  EXPECT_EQ(FileText("said.txt"), "I dati verranno letti dal file dati.txt nella dir corrente\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadPointsFromUnreadableFile,
    testing::Values(UnreadableCase{"Missing", [] {}},
                    UnreadableCase{"ADirectory",
                                   [] { std::filesystem::create_directory("dati.txt"); }}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

}  // namespace
