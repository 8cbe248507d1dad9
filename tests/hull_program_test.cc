// tarvel and tarvelw end to end: hull lines, each build on its own files.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/program_cases.h"
#include "tests/program_harness.h"
#include "tests/programs.h"

namespace {

// Selects by the hull flag, so a program added to kPrograms with it set joins these tests without
// a change here.
std::vector<Program> HullPrograms() {
  std::vector<Program> programs;
  for (const Program& program : kPrograms)
    if (program.hull) programs.push_back(program);
  return programs;
}

// One parameter is a program with a case; Combine below forms every pair, so 2 programs and 10
// cases would give 20 tests.
class HullLinesTest : public testing::TestWithParam<std::tuple<Program, HullCase>> {};

TEST_P(HullLinesTest, WritesTheHullLines) {
  const auto& [program, c] = GetParam();
  ResultRun run = RunOnInput(program.path, program.input, c.input, program.result);
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput, "");
  EXPECT_EQ(run.outcome.standardError, "");
  EXPECT_EQ(run.result, std::string(c.lines));
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, HullLinesTest,
                         testing::Combine(testing::ValuesIn(HullPrograms()),
                                          testing::ValuesIn(kHullCases)),
                         [](const auto& info) {
                           // googletest requires unique test names of letters, digits and
                           // underscores, so the program and case names must keep to these and no
                           // pair may repeat.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
