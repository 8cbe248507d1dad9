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

#include <cfloat>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

const std::string kReferenceDigest = kReferenceBuild + "/tests/extended_digest";

// Why the digests cannot be compared, or "".
std::string NoReferenceDigest() {
  if (Exists(kReferenceDigest)) return "";
  return "no reference program at '" + kReferenceDigest +
         "': build the default preset first, or set POINTLISTS_REFERENCE_BUILD";
}

// The digests of both builds, from the digest program run with arguments,
// in file.
struct Digests {
  std::string got, expected;
};

Digests DigestsOf(const std::vector<std::string>& arguments, const char* file) {
  Sandbox mine, theirs;
  RunOptions pairs;
  pairs.arguments = arguments;
  EXPECT_EQ(mine.Run(Compared(EXTENDED_DIGEST_PATH, "/tests/extended_digest"), pairs).exitStatus,
            0);
  pairs.hostProgram = true;
  EXPECT_EQ(theirs.Run(kReferenceDigest, pairs).exitStatus, 0);
  Digests digests{mine.Read(file).value_or(""), theirs.Read(file).value_or("")};
  EXPECT_FALSE(digests.expected.empty());
  return digests;
}

// The first line where the two differ, or "" where they are the same.
std::string FirstDifference(const Digests& digests) {
  const std::string& got = digests.got;
  const std::string& expected = digests.expected;
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  size_t line = expected.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  return "this build:\n" + got.substr(line, got.find('\n', line) - line) + "\nreference:\n" +
         expected.substr(line, expected.find('\n', line) - line);
}

// Below the programs: each operation's bits, whatever computes them.
// A line holds operands a b, then a/b a*b a+b a-b, a rounded to an
// integer, a/b rounded to double, a<b a==b a<=b.
TEST(SameExtendedArithmetic, AsTheReferenceBuild) {
  if (const std::string why = NoReferenceDigest(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(FirstDifference(DigestsOf({"100000"}, "digest.txt")), "");
}

// The double steps of the hull's filters, whose budgets need each step
// rounded once, to nearest. A line holds operands a b, then a+b a-b a*b
// |a|+|b|, a<b a==b a<=b a>b.
TEST(SameDoubleSteps, AsTheReferenceBuild) {
#if FLT_EVAL_METHOD != 0
  GTEST_SKIP() << "doubles are kept in the x87 unit's registers here (FLT_EVAL_METHOD "
               << FLT_EVAL_METHOD << "): each step errs by up to d + e, as the budgets allow";
#endif
  if (const std::string why = NoReferenceDigest(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(FirstDifference(DigestsOf({"100000", "doubles"}, "double_digest.txt")), "");
}

}  // namespace
