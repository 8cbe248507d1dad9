// pelvane2 end to end: verdicts, and where its stops are located.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/program_harness.h"

namespace {

const std::string kProgram = PELVANE2_PATH;
// No run here passes these names as arguments, so they must be the very names the program opens in
// its working directory.
constexpr char kInput[] = "input1.txt";
constexpr char kResult[] = "output1.txt";

using Points = std::vector<std::pair<double, double>>;

// The count line comes first, then one vertex a line; an empty list gives just "0". Seventeen
// significant digits bring every double back exactly, so 0.1 reaches the program as the same bits.
std::string PointFile(const Points& points) {
  std::ostringstream text;
  text.precision(17);
  text << points.size() << "\n";
  for (auto [x, y] : points) text << x << " " << y << "\n";
  return text.str();
}

ResultRun RunOn(const std::string& input) { return RunOnInput(kProgram, kInput, input, kResult); }

struct VerdictCase {
  const char* name;
  Points vertices;
  const char* verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VerdictCase; failures then show the case's name.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class VerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, WritesTheVerdictLine) {
  ResultRun run = RunOn(PointFile(GetParam().vertices));
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput, "");
  EXPECT_EQ(run.outcome.standardError, "");
  EXPECT_EQ(run.result, std::string(GetParam().verdict) + "\r\n");
}

// A star visiting the corners of a convex pentagon in the order 1 3 5 2 4.
Points Star(bool clockwise) {
  Points corners = {{10, 0}, {3, 9.5}, {-8, 5.8}, {-8, -5.8}, {3, -9.5}};
  Points star;
  // Each step skips a corner and so turns left by about 144 degrees, 720 in all over the five. No
  // turn goes the other way although the edges cross, which is why both stars expect "yes";
  // reversed, every turn is to the right.
  for (int k : {0, 2, 4, 1, 3}) star.push_back(corners[k]);
  if (clockwise) std::reverse(star.begin(), star.end());
  return star;
}

// The verdict rests on the signs of the turns, and a zero turn goes with the left ones. In Dent
// the edges (-1,1) and (1,1) meet with cross product -2 among positive ones: "no". In
// StraightVertexClockwise the turn at (1,0) is 0 while the one at (0,2) is -4: "no", though the
// same shape counter-clockwise passes. A repeated vertex makes an edge of length zero, and so zero
// turns, with the same effect.
const VerdictCase kVerdicts[] = {
    {"Empty", {}, "yes"},
    {"OneVertex", {{3, 4}}, "yes"},
    {"TwoVertices", {{0.1, 0.7}, {5.3, -2.9}}, "yes"},
    {"AllEqual", {{2, 2}, {2, 2}, {2, 2}}, "yes"},
    {"OnOneLine", {{0, 0}, {1, 0}, {2, 0}}, "yes"},
    {"OnADiagonal", {{0, 0}, {1, 1}, {3, 3}}, "yes"},
    {"SquareCounterClockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "yes"},
    {"SquareClockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, "yes"},
    {"StraightVertexCounterClockwise", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, "yes"},
    {"StraightVertexClockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 0}}, "no"},
    {"RepeatedFirstCounterClockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, "yes"},
    {"RepeatedFirstClockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, "no"},
    {"Dent", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}}, "no"},
    {"StarCounterClockwise", Star(false), "yes"},
    {"StarClockwise", Star(true), "yes"},
    {"SquareTwice", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, "yes"},
    {"TinyTurnsUnderflowToZero", {{0, 0}, {1e-200, 0}, {1e-200, 1e-200}}, "yes"},
};

INSTANTIATE_TEST_SUITE_P(Polygons, VerdictTest, testing::ValuesIn(kVerdicts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pelvane2, CountsAndFileShapes) {
  EXPECT_EQ(RunOn("").result, std::string("yes\r\n"));
  EXPECT_EQ(RunOn("-3\n0 0\n").result, std::string("yes\r\n"));
  // Three vertices announced, one given: the others are (0,0).
  EXPECT_EQ(RunOn("3\n0 0\n").result, std::string("yes\r\n"));
  // Carriage returns before the line feeds, and a last line without an end, must not change what
  // is read.
  EXPECT_EQ(RunOn("4\r\n0 0\r\n1 0\r\n1 1\r\n0 1").result, std::string("yes\r\n"));
}

// The verdict line's check is a statement of its own, between the
// result's create and its close: a full device fails there, since a
// character device is written through at each line end.
TEST(Pelvane2, AFullDeviceFailsAtTheVerdictLine) {
  // Runs the program on no vertices after prepare has set up the result's place, and returns the
  // eight location digits, which start at character 21 of the report.
  auto locationWith = [](int number, const std::function<void(const Sandbox&)>& prepare) {
    Sandbox sandbox;
    sandbox.Write(kInput, "0\n");
    prepare(sandbox);
    RunOptions options;
    options.fileSizeLimit = 0;  // a disk file's verdict is written at the close
    ProgramOutcome outcome = sandbox.Run(kProgram, options);
    EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, number)) << outcome.standardOutput;
    return outcome.standardOutput.substr(21, 8);
  };
  const std::string atTheVerdictLine = locationWith(
      ENOSPC, [](const Sandbox& sandbox) { ASSERT_TRUE(sandbox.MakeFullDevice(kResult)); });
  // A directory under the result's name makes the create itself fail.
  const std::string atTheCreate = locationWith(EISDIR, [](const Sandbox& sandbox) {
    ASSERT_EQ(mkdir(sandbox.Path(kResult).c_str(), 0755), 0);
  });
  // Creating an empty file is within a limit of 0 bytes, so the first failure is the write at the
  // close.
  const std::string atTheClose = locationWith(EFBIG, [](const Sandbox&) {});
  EXPECT_NE(atTheVerdictLine, atTheCreate);
  EXPECT_NE(atTheVerdictLine, atTheClose);
  EXPECT_NE(atTheCreate, atTheClose);
}

// The input must be one that stops the program: substr throws if the output is shorter than 21
// characters.
std::string LocationOf(const std::string& input) {
  return RunOn(input).outcome.standardOutput.substr(21, 8);
}

TEST(Pelvane2, LocationsTellStatementsApartAndRepeat) {
  // Each number gets past the earlier steps and fails at the one named. 1e309 is above the largest
  // double, about 1.8e308, but fits an extended, whose limit of about 1.2e4932 only 1e5000 passes.
  // The edge is 2e308 long, and the turn multiplies 1e200 by 1e200.
  std::vector<std::string> locations = {
      LocationOf("x\n"),                             // the count line
      LocationOf("1\nx 0\n"),                        // a point line
      LocationOf("1\n1e309 0\n"),                    // storing x
      LocationOf("1\n0 1e309\n"),                    // storing y
      LocationOf("1\n1e5000 0\n"),                   // scaling
      LocationOf("2\n-1e308 0\n1e308 0\n"),          // an edge
      LocationOf("3\n0 0\n1e200 0\n1e200 1e200\n"),  // a turn
  };
  {
    // With no input file written, the open fails.
    Sandbox sandbox;
    locations.push_back(sandbox.Run(kProgram).standardOutput.substr(21, 8));  // the open
  }
  for (size_t i = 0; i < locations.size(); ++i)
    for (size_t j = i + 1; j < locations.size(); ++j)
      EXPECT_NE(locations[i], locations[j]) << i << " and " << j;
  // The indices follow the order of the list above. A location must be the same in every run,
  // wherever the program is loaded.
  EXPECT_EQ(LocationOf("x\n"), locations[0]);
  EXPECT_EQ(LocationOf("1\n1e5000 0\n"), locations[4]);
}

}  // namespace
