// tarvel and tarvelw end to end: hull lines, stops, and the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program_harness.h"

namespace {

const std::string kConsole = TARVEL_PATH;
const std::string kWindowed = TARVELW_PATH;

struct HullCase {
  const char* name;
  const char* input;  // the point list
  const char* lines;  // the result lines, each ending in CR LF
};

void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }

const HullCase kHullCases[] = {
    {"Empty", "", "0.00 0.00\r\n"},
    {"CountZero", "0\n", "0.00 0.00\r\n"},
    {"NegativeCount", "-2\n5 5\n", "0.00 0.00\r\n"},
    {"OnePoint", "1\n3 4\n", "3.00 4.00\r\n"},
    {"LeftmostFirst", "2\n5 1\n2 7\n", "2.00 7.00\r\n5.00 1.00\r\n"},
    {"CopyOfCurrentAccepted", "2\n1 1\n1 1\n", "1.00 1.00\r\n1.00 1.00\r\n"},
    {"OneAcceptingPass", "4\n0 0\n1 0\n1 1\n0 1\n",
     "0.00 0.00\r\n1.00 0.00\r\n1.00 1.00\r\n0.00 1.00\r\n"},
    {"ThreeAcceptingPasses", "4\n0 0\n0 1\n1 1\n1 0\n",
     "0.00 0.00\r\n1.00 0.00\r\n1.00 1.00\r\n0.00 1.00\r\n"},
    {"InnerPointDropped", "5\n1 1\n0 0\n2 0\n2 2\n0 2\n",
     "0.00 0.00\r\n2.00 0.00\r\n2.00 2.00\r\n0.00 2.00\r\n"},
    {"EdgePointBeforeFarCorner", "4\n0 0\n1 0\n2 0\n1 2\n",
     "0.00 0.00\r\n1.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n"},
    {"EdgePointAfterFarCorner", "4\n0 0\n2 0\n1 0\n1 2\n",
     "0.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n"},
    {"AllOnOneLine", "4\n2 2\n0 0\n3 3\n1 1\n",
     "0.00 0.00\r\n2.00 2.00\r\n3.00 3.00\r\n1.00 1.00\r\n"},
    {"FirstOfTwoLeftmostStarts", "3\n0 2\n0 0\n2 1\n", "0.00 2.00\r\n0.00 0.00\r\n2.00 1.00\r\n"},
    {"StartInsideTheLeftEdge", "4\n0 1\n0 0\n0 2\n2 1\n",
     "0.00 1.00\r\n0.00 0.00\r\n2.00 1.00\r\n0.00 2.00\r\n"},
    {"CopyOfStartClosesTheWalk", "4\n0 0\n2 0\n1 2\n0 0\n",
     "0.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n0.00 0.00\r\n"},
    {"EdgePointAfterCopyOfStart", "5\n0 0\n2 0\n1 0\n1 2\n0 0\n",
     "0.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n0.00 0.00\r\n1.00 0.00\r\n"},
    {"CopyOfLeftCornerDropped", "4\n0 0\n2 0\n1 2\n2 0\n",
     "0.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n"},
    {"CopyMetWhileTwinIsCurrent", "4\n0 0\n2 0\n2 0\n1 2\n",
     "0.00 0.00\r\n2.00 0.00\r\n2.00 0.00\r\n1.00 2.00\r\n"},
    {"FewerPointsThanCounted", "3\n1 1\n", "0.00 0.00\r\n1.00 1.00\r\n0.00 0.00\r\n"},
    {"SingleInfinitePoint", "1\n1e5120 0\n", "+Inf 0.00\r\n"},
    {"NumberText", "2\n-0.001 2.675\n1e40 -3.7e300\n", "-0.00 2.67\r\n 1.0E+0040 -3.7E+0300\r\n"},
};

class HullLinesTest : public testing::TestWithParam<HullCase> {};

TEST_P(HullLinesTest, ConsoleBuild) {
  ResultRun run = RunOnInput(kConsole, "input2.txt", GetParam().input, "output2.txt");
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput, "");
  EXPECT_EQ(run.outcome.standardError, "");
  EXPECT_EQ(run.result, std::string(GetParam().lines));
}

TEST_P(HullLinesTest, WindowedBuildOnItsOwnFiles) {
  ResultRun run = RunOnInput(kWindowed, "input.txt", GetParam().input, "output.txt");
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput, "");
  EXPECT_EQ(run.result, std::string(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, HullLinesTest, testing::ValuesIn(kHullCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string PointsFile(int count) {
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i)
    text.append(std::to_string(i % 10)).append(" ").append(std::to_string(i / 10)).append("\n");
  return text;
}

TEST(Tarvel, AHundredPointsFitAndMoreAreARangeError) {
  ResultRun fits = RunOnInput(kConsole, "input2.txt", PointsFile(100), "output2.txt");
  EXPECT_EQ(fits.outcome.exitStatus, 0);
  EXPECT_EQ(fits.result->substr(0, 11), "0.00 0.00\r\n");
  ResultRun tooMany = RunOnInput(kConsole, "input2.txt", PointsFile(101), "output2.txt");
  EXPECT_EQ(tooMany.outcome.exitStatus, 201);
  EXPECT_TRUE(IsConsoleReport(tooMany.outcome.standardOutput, 201));
  EXPECT_EQ(tooMany.result, std::nullopt);
}

}  // namespace
