// The programs of this build against those of a reference build (the
// default one, on the host) on the same inputs: the same exit status, the
// same report and the same result bytes, whatever the machine, compiler or
// arithmetic backend. Only the report's location may differ, since it is
// an offset into each binary.
//
// Another build's programs take the place of this one's when
// POINTLISTS_COMPARED_BUILD names its directory, run by the emulator
// POINTLISTS_EMULATOR names: the WebAssembly build's, through node.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/program_harness.h"
#include "tests/programs.h"
#include "tests/varied_inputs.h"

namespace {

const std::string kReferenceBuild = REFERENCE_BUILD;

// A program of the build compared: this one's, or the one named.
std::string Compared(const char* path, const char* buildPath) {
  const char* build = getenv("POINTLISTS_COMPARED_BUILD");
  return build == nullptr ? path : std::string(build) + buildPath;
}

// The report with its eight location digits blanked out.
std::string WithoutLocation(std::string text) {
  const std::string shape = "Runtime error ";
  size_t at = text.find(shape);
  if (at != std::string::npos && at + 29 <= text.size()) text.replace(at + 21, 8, "????????");
  return text;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

class SameResultsTest : public testing::TestWithParam<Program> {};

TEST_P(SameResultsTest, AsTheReferenceBuild) {
  const Program& program = GetParam();
  const std::string reference = kReferenceBuild + program.buildPath;
  if (kReferenceBuild.empty() || !Exists(reference))
    GTEST_SKIP() << "no reference program at '" << reference
                 << "': build the default preset first, or set POINTLISTS_REFERENCE_BUILD";
  VariedInputs inputs(20261222);
  RunOptions asHost;
  asHost.hostProgram = true;
  constexpr int kInputs = 150;
  for (int i = 0; i < kInputs; ++i) {
    std::string input = inputs.Next();
    Sandbox mine, theirs;
    for (const Sandbox* sandbox : {&mine, &theirs}) {
      sandbox->Write(program.input, input);
      if (i % 2 == 1) sandbox->Write(program.result, "old result");
    }
    ProgramOutcome got = mine.Run(Compared(program.path, program.buildPath), RunOptions{});
    ProgramOutcome expected = theirs.Run(reference, asHost);
    ASSERT_EQ(got.exitStatus, expected.exitStatus) << input;
    ASSERT_EQ(WithoutLocation(got.standardOutput), WithoutLocation(expected.standardOutput))
        << input;
    ASSERT_EQ(WithoutLocation(got.standardError), WithoutLocation(expected.standardError)) << input;
    ASSERT_EQ(mine.Read(program.result), theirs.Read(program.result)) << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SameResultsTest, testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// Below the programs: each operation's bits, whatever computes them.
TEST(SameExtendedArithmetic, AsTheReferenceBuild) {
  const std::string reference = kReferenceBuild + "/tests/extended_digest";
  if (!Exists(reference))
    GTEST_SKIP() << "no reference program at '" << reference
                 << "': build the default preset first, or set POINTLISTS_REFERENCE_BUILD";
  Sandbox mine, theirs;
  RunOptions pairs;
  pairs.arguments = {"100000"};
  ASSERT_EQ(mine.Run(Compared(EXTENDED_DIGEST_PATH, "/tests/extended_digest"), pairs).exitStatus,
            0);
  pairs.hostProgram = true;
  ASSERT_EQ(theirs.Run(reference, pairs).exitStatus, 0);
  std::string got = mine.Read("digest.txt").value_or(""),
              expected = theirs.Read("digest.txt").value_or("");
  ASSERT_FALSE(expected.empty());
  if (got == expected) return;
  // The first line that differs: operands a b, then a/b a*b a+b a-b,
  // a rounded to an integer, a/b rounded to double, a<b a==b a<=b.
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  size_t line = expected.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  FAIL() << "this build:\n"
         << got.substr(line, got.find('\n', line) - line) << "\nreference:\n"
         << expected.substr(line, expected.find('\n', line) - line);
}

}  // namespace
