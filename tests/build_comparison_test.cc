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

class VariedInputs {
 public:
  explicit VariedInputs(uint64_t seed) : random_(seed) {}

  std::string Next() {
    // Values at the limits stop a run, so most inputs have few of them.
    nearLimits_ = Below(5) == 0;
    int points = nearLimits_ || Below(3) == 0 ? Below(12) : Below(101);
    std::string text = Count(points);
    std::string lineEnd = Below(4) == 0 ? "\r\n" : "\n";
    int shape = Below(4);
    for (int i = 0; i < points; ++i) {
      if (shape == 0) {  // a small grid: repeated and collinear points
        text += std::to_string(Below(5) - 2) + " " + std::to_string(Below(5) - 2);
      } else if (shape == 1) {  // one line, with steps of every kind
        std::string t = Coordinate();
        text += t + " " + t;
      } else {
        text += Coordinate() + " " + Coordinate();
      }
      text += lineEnd;
    }
    if (Below(20) == 0) text += std::string(1, '\x1a') + "5 5\n";  // input ends at Ctrl-Z
    return text;
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Digits(int n) {
    std::string digits;
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  // Mostly the number of points, or a few more (missing points read as
  // 0 0); sometimes another notation, a count beyond capacity or no count.
  std::string Count(int points) {
    static const char* const kCounts[] = {"$1F", "x10", "0x0A", "-3", "0", "100", "101", "3.0"};
    if (Below(8) == 0) return std::string(kCounts[Below(8)]) + "\n";
    return std::to_string(points + (Below(6) == 0 ? Below(3) : 0)) + "\n";
  }

  std::string Coordinate() {
    std::string sign = Below(3) == 0 ? "-" : "";
    if (Below(nearLimits_ ? 3 : 300) == 0) return sign + Limit();
    switch (Below(9)) {
      case 0: return sign + Digits(1 + Below(3));
      case 1: return sign + Digits(1 + Below(4)) + "." + Digits(Below(20));
      case 2: return sign + Digits(1 + Below(25)) + "." + Digits(1 + Below(45));  // beyond 64 bytes
      case 3: return sign + "0." + Digits(17) + "e-" + Digits(1);
      case 4: return sign + Digits(1 + Below(2)) + "." + Digits(2) + "5";  // a tie at two decimals
      case 5: return sign + "1.329228e36";  // around 2^120, where the notation changes
      case 6: return sign + "." + Digits(1 + Below(8)) + "e" + std::to_string(Below(80) - 40);
      case 7: return sign + Digits(1 + Below(6)) + "." + "e" + std::to_string(Below(600) - 300);
      default: return sign + Digits(1 + Below(17)) + "e" + std::to_string(Below(40));
    }
  }

  // Near the double and extended limits and beyond them, or not a number.
  std::string Limit() {
    static const char* const kExponents[] = {"308",  "309",  "-308", "-324", "-400", "4931",
                                             "4932", "4933", "5119", "5120", "-4950"};
    if (Below(12) == 0) return "1x";
    return "1." + Digits(Below(4)) + "e" + kExponents[Below(11)];
  }

  std::mt19937_64 random_;
  bool nearLimits_ = false;
};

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
