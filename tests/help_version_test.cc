// The one argument "--help" or "--version" is answered on standard output;
// any other arguments leave a run exactly as it is without them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/program_harness.h"
#include "tests/programs.h"

namespace {

// No display: tarvelw's report then falls back to standard error.
const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin"};

struct Observed {
  ProgramOutcome outcome;
  std::optional<std::string> result;
};

// One run in a fresh directory; input is nothing when the file is absent.
Observed RunWith(const Program& program, const std::vector<std::string>& arguments,
                 const std::optional<std::string>& input) {
  Sandbox sandbox;
  if (input) sandbox.Write(program.input, *input);
  RunOptions options;
  options.arguments = arguments;
  options.environment = kEnvironment;
  return {sandbox.Run(program.path, options), sandbox.Read(program.result)};
}

class HelpVersionTest : public testing::TestWithParam<Program> {};

TEST_P(HelpVersionTest, HelpIsAUsageTextAndTouchesNoFile) {
  Observed run = RunWith(GetParam(), {"--help"}, "3\n0 0\n1 0\n0 1\n");
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput.rfind(std::string("usage: ") + GetParam().name + "\n", 0),
            0u)
      << run.outcome.standardOutput;
  EXPECT_NE(run.outcome.standardOutput.find(GetParam().input), std::string::npos);
  EXPECT_NE(run.outcome.standardOutput.find(GetParam().result), std::string::npos);
  EXPECT_EQ(run.outcome.standardError, "");
  EXPECT_EQ(run.result, std::nullopt);
}

TEST_P(HelpVersionTest, VersionIsNameAndProjectVersion) {
  Observed run = RunWith(GetParam(), {"--version"}, std::nullopt);
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.outcome.standardOutput, std::string(GetParam().name) + " " PROJECT_VERSION "\n");
  EXPECT_EQ(run.outcome.standardError, "");
  EXPECT_EQ(run.result, std::nullopt);
}

// A text that cannot be written is a write error, said on standard error
// as the GNU tools say it, and the exit status is not 0.
TEST_P(HelpVersionTest, AFullDeviceIsAWriteError) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    Sandbox sandbox;
    sandbox.Write(GetParam().input, "3\n0 0\n1 0\n0 1\n");
    RunOptions options;
    options.arguments = {argument};
    options.environment = kEnvironment;
    options.standardOutputPath = "/dev/full";
    ProgramOutcome outcome = sandbox.Run(GetParam().path, options);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.standardError,
              std::string(GetParam().name) + ": write error: No space left on device\n");
    EXPECT_FALSE(sandbox.Exists(GetParam().result));
  }
}

// Near misses and extra words: each run must equal the run without
// arguments, byte for byte, on a good input, a bad one and a missing one.
const std::vector<std::vector<std::string>> kOtherArguments = {
    {"-h"}, {"-help"}, {"--HELP"},      {"--help="},     {"--versions"},          {"--"},
    {""},   {"input"}, {"--help", "x"}, {"x", "--help"}, {"--version", "--help"},
};

const std::optional<std::string> kInputs[] = {
    std::string("4\n0 0\n2 0\n2 2\n0 2\n"),  // a complete run
    std::string("2\n1 x\n"),                 // a stop in a point line
    std::nullopt,                            // a stop at the open
};

TEST_P(HelpVersionTest, OtherArgumentsLeaveARunUnchanged) {
  for (const std::optional<std::string>& input : kInputs) {
    Observed plain = RunWith(GetParam(), {}, input);
    for (const std::vector<std::string>& arguments : kOtherArguments) {
      SCOPED_TRACE(testing::PrintToString(arguments) + " on " + input.value_or("(no file)"));
      Observed run = RunWith(GetParam(), arguments, input);
      EXPECT_EQ(run.outcome.exitStatus, plain.outcome.exitStatus);
      EXPECT_EQ(run.outcome.standardOutput, plain.outcome.standardOutput);
      EXPECT_EQ(run.outcome.standardError, plain.outcome.standardError);
      EXPECT_EQ(run.result, plain.result);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpVersionTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The plain runs compared above must themselves be what a run is.
TEST(HelpVersion, PlainRunsAreRealRuns) {
  Observed good = RunWith(kPrograms[1], {}, *kInputs[0]);
  EXPECT_EQ(good.outcome.exitStatus, 0);
  EXPECT_TRUE(good.result.has_value());
  Observed bad = RunWith(kPrograms[1], {}, *kInputs[1]);
  EXPECT_TRUE(IsConsoleReport(bad.outcome.standardOutput, 106));
  Observed missing = RunWith(kPrograms[1], {}, std::nullopt);
  EXPECT_TRUE(IsConsoleReport(missing.outcome.standardOutput, 2));
}

}  // namespace
