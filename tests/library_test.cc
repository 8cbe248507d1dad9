// The library's faces: typed calls and stops, batches, bad arguments, the
// host's state left as it was, and runs on many threads at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "library/float_state.h"
#include "library/pointlists.h"
#include "library/pointlists_cxx.h"

namespace {

using pointlists::Program;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Loops over x alone, so y must be at least as long. With x = {0, 1} and y = {5, 6} the result is
// {0, 5, 1, 6}: point i sits at 2 * i and 2 * i + 1.
std::vector<double> Interleave(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> xy;
  for (size_t i = 0; i < x.size(); ++i) xy.insert(xy.end(), {x[i], y[i]});
  return xy;
}

// ---- Typed calls: answers and stops --------------------------------------

struct TypedCase {
  const char* name;
  std::vector<double> x, y;
  // Zero means an answer is expected; another value is the stop code that the result must carry.
  int hullStop;
  std::vector<int32_t> hull;  // when hullStop is 0
  int convexityStop;
  bool convex;  // when convexityStop is 0
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// Holds the squares: Ramp(4) is {0, 1, 4, 9}. The product is taken in int, so count must not
// exceed 46341; the table below goes up to 101.
std::vector<double> Ramp(int count) {
  std::vector<double> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = i * i;
  return values;
}

// Expected hulls are zero-based indices into the list, counterclockwise from the leftmost point.
// In StartsAtTheLeftmost the x values are 5 and 2, so point 1 comes first and the hull is {1, 0}.
// ClockwiseSquare comes back reversed as {0, 3, 2, 1}. In EdgeBeyondTheDoubles both points are
// finite, but the edge between them is 2e308 long, above the largest double of about 1.8e308, and
// only the verdict stops. The last two rows pin the limits: a hull takes 100 points and stops at
// 101, while a verdict stops already at 100.
const TypedCase kTypedCases[] = {
    {"Empty", {}, {}, 0, {}, 0, true},
    {"Square", {0, 1, 1, 0}, {0, 0, 1, 1}, 0, {0, 1, 2, 3}, 0, true},
    {"ClockwiseSquare", {0, 0, 1, 1}, {0, 1, 1, 0}, 0, {0, 3, 2, 1}, 0, true},
    {"InnerPointDropped", {1, 0, 2, 2, 0}, {1, 0, 0, 2, 2}, 0, {1, 2, 3, 4}, 0, false},
    {"StartsAtTheLeftmost", {5, 2}, {1, 7}, 0, {1, 0}, 0, true},
    {"Bowtie", {0, 1, 1, 0}, {0, 1, 0, 1}, 0, {0, 2, 1, 3}, 0, false},
    {"OneInfinitePoint", {kInfinity}, {0}, 0, {0}, 207, false},
    {"InfinitiesStop", {kInfinity, -kInfinity, 0}, {0, 0, 1}, 207, {}, 207, false},
    {"EdgeBeyondTheDoubles", {-1e308, 1e308}, {0, 0}, 0, {0, 1}, 205, false},
    {"FullHull", Ramp(100), Ramp(100), 0, {}, 201, false},
    {"AboveCapacity", Ramp(101), Ramp(101), 201, {}, 201, false},
};

class TypedCallTest : public testing::TestWithParam<TypedCase> {};

// Each case goes through the two-array call and the interleaved call, and both must give the same
// stop and answer.
TEST_P(TypedCallTest, HullAndVerdictInBothLayouts) {
  const TypedCase& c = GetParam();
  const std::vector<double> xy = Interleave(c.x, c.y);
  for (const pointlists::HullResult& hull :
       {pointlists::ConvexHull(c.x, c.y), pointlists::ConvexHullInterleaved(xy)}) {
    EXPECT_EQ(hull.stop, c.hullStop);
    // An empty expected hull with stop 0 turns the comparison off, so for Empty and FullHull only
    // the stop is checked.
    if (c.hullStop == 0 && !c.hull.empty()) {
      EXPECT_EQ(hull.points, c.hull);
    }
    // A stopped call must hand back no partial hull.
    if (c.hullStop != 0) {
      EXPECT_TRUE(hull.points.empty());
    }
  }
  for (const pointlists::ConvexityResult& verdict :
       {pointlists::IsConvex(c.x, c.y), pointlists::IsConvexInterleaved(xy)}) {
    EXPECT_EQ(verdict.stop, c.convexityStop);
    if (c.convexityStop == 0) {
      EXPECT_EQ(verdict.convex, c.convex);
    }
  }
}

// GoogleTest builds the test names from these strings, so a name must be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, TypedCallTest, testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same list twice in one thread: the second call must not see the
// first one's hull (the solver's arrays are reused).
TEST(TypedCalls, ARepeatedCallGivesTheSameHull) {
  // Point 2 is (1, 1), inside the square made by the other four, so the hull skips index 2.
  const std::vector<double> xy = {0, 0, 2, 0, 1, 1, 2, 2, 0, 2};
  const auto first = pointlists::ConvexHullInterleaved(xy);
  const auto second = pointlists::ConvexHullInterleaved(xy);
  EXPECT_EQ(first.points, (std::vector<int32_t>{0, 1, 3, 4}));
  EXPECT_EQ(second.points, first.points);
}

// ---- Bad arguments: a clear error, nothing written -----------------------

constexpr int32_t kUntouched = 0x5A5A5A5A;

// The test hands each call the same three output buffers. A call replaces one argument with a bad
// one and may ignore buffers it has no use for; those are still checked.
struct BadCall {
  const char* name;
  int expected;
  std::function<int(int32_t* out, size_t* count, int64_t* offsets)> call;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

const double kSquare[] = {0, 0, 1, 0, 1, 1, 0, 1};
// Three points; the NaN is the x of the second one.
const double kWithNaN[] = {0, 0, kNaN, 0, 1, 1};
// Offsets count points, not doubles: {0, 2, 4} cuts the four points of kSquare into two lists of
// two.
const int64_t kGoodOffsets[] = {0, 2, 4};
// The second list would run from point 3 to point 2, a size of -1.
const int64_t kDecreasing[] = {0, 3, 2};
const int64_t kNegativeStart[] = {-1, 2};

const BadCall kBadCalls[] = {
    {"HullWithoutCount", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t* out, size_t*, int64_t*) {
       return pointlists_convex_hull(kSquare, kSquare, 4, out, nullptr);
     }},
    {"HullWithoutPoints", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t* out, size_t* count, int64_t*) {
       return pointlists_convex_hull(nullptr, kSquare, 4, out, count);
     }},
    {"HullWithoutRoom", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t* count, int64_t*) {
       return pointlists_convex_hull_interleaved(kSquare, 4, nullptr, count);
     }},
    {"HullOfNaN", POINTLISTS_ERROR_NOT_A_NUMBER,
     [](int32_t* out, size_t* count, int64_t*) {
       return pointlists_convex_hull_interleaved(kWithNaN, 3, out, count);
     }},
    // The program stops on the count before it reads a point.
    {"AboveCapacityNaNUnread", 201,
     [](int32_t* out, size_t* count, int64_t*) {
       static std::vector<double> many(2 * 150, 1.0);
       // Index 7 is 2 * 3 + 1, the y of the fourth point. A call that looked at the numbers before
       // the count would return the not-a-number error here in place of 201.
       many[7] = kNaN;
       return pointlists_convex_hull_interleaved(many.data(), 150, out, count);
     }},
    {"VerdictWithoutAnswer", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t*, int64_t*) {
       return pointlists_is_convex(kSquare, kSquare, 4, nullptr);
     }},
    {"VerdictOfNaN", POINTLISTS_ERROR_NOT_A_NUMBER,
     [](int32_t* out, size_t*, int64_t*) {
       // The answer goes into the marked buffer, so a verdict written despite the error shows up
       // as a changed element.
       return pointlists_is_convex_interleaved(kWithNaN, 3, reinterpret_cast<int*>(out));
     }},
    {"HullsDecreasingOffsets", POINTLISTS_ERROR_BAD_OFFSETS,
     [](int32_t* out, size_t*, int64_t* offsets) {
       // One buffer serves two outputs: the statuses start at out and the hull points at out + 2,
       // so a single check of the eight marks covers both.
       return pointlists_convex_hulls(kSquare, kDecreasing, 2, 1, out, out + 2, offsets);
     }},
    {"HullsNegativeStart", POINTLISTS_ERROR_BAD_OFFSETS,
     [](int32_t* out, size_t*, int64_t* offsets) {
       return pointlists_convex_hulls(kSquare, kNegativeStart, 1, 1, out, out + 2, offsets);
     }},
    {"HullsWithoutOffsets", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t* out, size_t*, int64_t* offsets) {
       return pointlists_convex_hulls(kSquare, nullptr, 2, 1, out, out + 2, offsets);
     }},
    {"HullsWithoutStatuses", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t* out, size_t*, int64_t* offsets) {
       return pointlists_convex_hulls(kSquare, kGoodOffsets, 2, 1, nullptr, out, offsets);
     }},
    {"VerdictsDecreasingOffsets", POINTLISTS_ERROR_BAD_OFFSETS,
     [](int32_t* out, size_t*, int64_t*) {
       // The verdict bytes share the marked buffer as well, placed after the two statuses.
       return pointlists_are_convex(kSquare, kDecreasing, 2, 1, out,
                                    reinterpret_cast<uint8_t*>(out + 2));
     }},
    {"VerdictsWithoutAnswers", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t* out, size_t*, int64_t*) {
       return pointlists_are_convex(kSquare, kGoodOffsets, 2, 1, out, nullptr);
     }},
    {"RunArgumentsMissing", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t*, int64_t*) {
       // Two arguments are announced but there is no array to read them from.
       const pointlists_run_options options{sizeof options, nullptr, 2, -1};
       pointlists_run_result* result = nullptr;
       return pointlists_run(POINTLISTS_TARVEL, nullptr, 0, &options, &result);
     }},
    {"RunNullArgument", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t*, int64_t*) {
       const char* const arguments[] = {"--help", nullptr};
       // The first argument is valid and the second is null, so a check of the first entry alone
       // would let this through.
       const pointlists_run_options options{sizeof options, arguments, 2, -1};
       pointlists_run_result* result = nullptr;
       return pointlists_run(POINTLISTS_TARVEL, nullptr, 0, &options, &result);
     }},
    {"RunFilesMissing", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t*, int64_t*) {
       pointlists_run_result* result = nullptr;
       // One file is announced with a null array; a null array with a count of 0 is a different
       // case.
       return pointlists_run(POINTLISTS_TARVEL, nullptr, 1, nullptr, &result);
     }},
    {"RunWithoutResult", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](int32_t*, size_t*, int64_t*) {
       return pointlists_run(POINTLISTS_TARVEL, nullptr, 0, nullptr, nullptr);
     }},
};

class BadCallTest : public testing::TestWithParam<BadCall> {};

// Fills the outputs with marks, makes the call and looks for changed marks. New output buffers for
// a case must be marked and checked here too, or a stray write goes unseen.
TEST_P(BadCallTest, ReturnsItsErrorAndWritesNothing) {
  int32_t out[8];
  std::fill(std::begin(out), std::end(out), kUntouched);
  size_t count = 77;
  int64_t offsets[3] = {kUntouched, kUntouched, kUntouched};
  // Cleared first, so that an errno set on the error path is visible afterwards.
  errno = 0;
  EXPECT_EQ(GetParam().call(out, &count, offsets), GetParam().expected);
  for (int32_t value : out) EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(count, 77u);
  for (int64_t value : offsets) EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(errno, 0);
  // Each expected value must have a text of its own. This includes 201, a stop of the program and
  // not one of the argument errors.
  EXPECT_STRNE(pointlists_error_text(GetParam().expected), "not a pointlists return value");
}

INSTANTIATE_TEST_SUITE_P(Calls, BadCallTest, testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadRun {
  const char* name;
  int expected;
  // A plain int and not the Program enum, so that a number with no program behind it, such as 7,
  // can be passed.
  int program;
  std::vector<pointlists_file> files;
};

void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }

// Six characters and a terminating zero; the length 6 given in the table leaves the zero out.
const unsigned char kBytes[] = "1\n0 0\n";
constexpr size_t kFileSize = sizeof(pointlists_file);
const BadRun kBadRuns[] = {
    {"UnknownProgram", POINTLISTS_ERROR_UNKNOWN_PROGRAM, 7, {}},
    {"NamelessFile",
     POINTLISTS_ERROR_NULL_ARGUMENT,
     POINTLISTS_TARVEL,
     {{kFileSize, nullptr, kBytes, 6, 0}}},
    {"BytesMissing",
     POINTLISTS_ERROR_NULL_ARGUMENT,
     POINTLISTS_TARVEL,
     {{kFileSize, "a", nullptr, 6, 0}}},
    {"EmptyName",
     POINTLISTS_ERROR_BAD_FILE_NAME,
     POINTLISTS_TARVEL,
     {{kFileSize, "", kBytes, 6, 0}}},
    {"DotDot",
     POINTLISTS_ERROR_BAD_FILE_NAME,
     POINTLISTS_TARVEL,
     {{kFileSize, "..", kBytes, 6, 0}}},
    {"Slash",
     POINTLISTS_ERROR_BAD_FILE_NAME,
     POINTLISTS_TARVEL,
     {{kFileSize, "a/input2.txt", kBytes, 6, 0}}},
    {"Twice",
     POINTLISTS_ERROR_BAD_FILE_NAME,
     POINTLISTS_PELVANE2,
     {{kFileSize, "input1.txt", kBytes, 6, 0}, {kFileSize, "input1.txt", nullptr, 0, 1}}},
};

class BadRunTest : public testing::TestWithParam<BadRun> {};

TEST_P(BadRunTest, ReturnsItsErrorAndNoResult) {
  const BadRun& c = GetParam();
  // Starts as a non-null pointer (its own address), so a null afterwards proves that the failing
  // call cleared it. Starting from nullptr would prove nothing.
  pointlists_run_result* result = reinterpret_cast<pointlists_run_result*>(&result);
  EXPECT_EQ(pointlists_run(c.program, c.files.data(), c.files.size(), nullptr, &result),
            c.expected);
  EXPECT_EQ(result, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Runs, BadRunTest, testing::ValuesIn(kBadRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadArguments, TheCxxFaceThrowsWithTheCode) {
  const std::vector<double> three = {1, 2, 3};
  const std::vector<double> two = {1, 2};
  const std::vector<double> nan = {0, kNaN};
  const std::vector<int64_t> decreasing = {0, 1, 0};
  // Gives 0 when nothing is thrown, which matches none of the expected codes, so a call that
  // wrongly succeeds fails the check. Exceptions of other types pass through and fail the test.
  auto codeOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const pointlists::Error& error) {
      return error.code();
    }
    return 0;
  };
  // Three x values against two y values.
  EXPECT_EQ(codeOf([&] { pointlists::ConvexHull(three, two); }), POINTLISTS_ERROR_BAD_LENGTH);
  // Three doubles are one point and a half, so the interleaved length is odd.
  EXPECT_EQ(codeOf([&] { pointlists::IsConvexInterleaved(three); }), POINTLISTS_ERROR_BAD_LENGTH);
  EXPECT_EQ(codeOf([&] { pointlists::ConvexHullInterleaved(nan); }), POINTLISTS_ERROR_NOT_A_NUMBER);
  EXPECT_EQ(codeOf([&] { pointlists::ConvexHulls(two, decreasing); }),
            POINTLISTS_ERROR_BAD_OFFSETS);
  EXPECT_EQ(codeOf([&] {
              pointlists::AreConvex(two, std::vector<int64_t>{0, 2});
            }),
            POINTLISTS_ERROR_BAD_OFFSETS);  // past the one point given
  EXPECT_EQ(codeOf([&] {
              pointlists::Run(Program::kTarvel, {{"a/b", {}}});
            }),
            POINTLISTS_ERROR_BAD_FILE_NAME);
}

// ---- Batches ---------------------------------------------------------------

// Lists of every kind, stops and NaN among them, in the ragged layout.
struct Ragged {
  std::vector<double> xy;
  // List l covers points offsets[l] up to, not including, offsets[l + 1]. The leading 0 makes this
  // hold for the first list, and there is always one more offset than there are lists.
  std::vector<int64_t> offsets{0};
};

// The sequence of mt19937_64 is fixed by the standard, so a seed gives the same lists on each run
// and a failing list number can be found again.
Ragged MixedLists(int lists, uint64_t seed) {
  std::mt19937_64 random(seed);
  Ragged ragged;
  for (int l = 0; l < lists; ++l) {
    // Sizes run from 0 to 102, which takes in empty lists and lists of 101 and 102 points that are
    // above the capacity.
    const int size = static_cast<int>(random() % 103);
    // About one list in twenty gets an infinity and one in twenty a NaN. Lists too short to have
    // the chosen point stay ordinary: kind 0 needs at least four points, kind 1 at least two.
    const int kind = static_cast<int>(random() % 20);
    for (int i = 0; i < size; ++i) {
      // Coordinates go from -100 to 100 in steps of a tenth. Both are drawn before a special value
      // replaces one, so the replacement does not shift the random sequence.
      double x = static_cast<double>(random() % 2001) / 10 - 100;
      double y = static_cast<double>(random() % 2001) / 10 - 100;
      if (kind == 0 && i == 3) x = kInfinity;
      if (kind == 1 && i == 1) y = kNaN;
      ragged.xy.insert(ragged.xy.end(), {x, y});
    }
    ragged.offsets.push_back(ragged.offsets.back() + size);
  }
  return ragged;
}

// The single calls are the reference: each list is cut out, solved alone and compared with its
// entry in the batch, for each thread count. Zero is passed as a count as well and must give the
// same answers.
TEST(Batches, AgreeWithTheSingleCallsOnAnyNumberOfThreads) {
  const Ragged ragged = MixedLists(3000, 11);
  const std::span<const double> all(ragged.xy);
  for (unsigned threads : {1u, 3u, 8u, 0u}) {
    const pointlists::BatchHulls hulls = pointlists::ConvexHulls(all, ragged.offsets, threads);
    const pointlists::BatchVerdicts verdicts = pointlists::AreConvex(all, ragged.offsets, threads);
    for (size_t l = 0; l + 1 < ragged.offsets.size(); ++l) {
      // Offsets count points and the span counts doubles, hence the factor 2: points 3 to 5 are
      // the doubles 6 up to, not including, 10.
      const auto list =
          all.subspan(static_cast<size_t>(2 * ragged.offsets[l]),
                      static_cast<size_t>(2 * (ragged.offsets[l + 1] - ragged.offsets[l])));
      // On a NaN the single call throws while the batch records the error as that list's status.
      // This starting value is what remains after a throw; otherwise the single call's stop
      // replaces it.
      int32_t hullStatus = POINTLISTS_ERROR_NOT_A_NUMBER;
      std::vector<int32_t> expected;
      try {
        const auto single = pointlists::ConvexHullInterleaved(list);
        hullStatus = single.stop;
        expected = single.points;
      } catch (const pointlists::Error&) {
      }
      ASSERT_EQ(hulls.statuses[l], hullStatus) << threads << " threads, list " << l;
      // For a stopped or NaN list expected is empty, so the batch's two offsets around it must be
      // equal: no points may be stored for it.
      const std::vector<int32_t> got(hulls.points.begin() + hulls.offsets[l],
                                     hulls.points.begin() + hulls.offsets[l + 1]);
      ASSERT_EQ(got, expected) << threads << " threads, list " << l;
      int32_t verdictStatus = POINTLISTS_ERROR_NOT_A_NUMBER;
      // Stays false after a throw, so the batch must store 0 as the verdict of a list it could not
      // judge.
      bool convex = false;
      try {
        const auto single = pointlists::IsConvexInterleaved(list);
        verdictStatus = single.stop;
        convex = single.convex;
      } catch (const pointlists::Error&) {
      }
      ASSERT_EQ(verdicts.statuses[l], verdictStatus) << threads << " threads, list " << l;
      ASSERT_EQ(verdicts.convex[l] != 0, convex) << threads << " threads, list " << l;
    }
  }
}

TEST(Batches, NoListsAndEmptyLists) {
  const std::vector<double> none;
  // One offset means no lists at all, so there are no statuses.
  EXPECT_TRUE(pointlists::ConvexHulls(none, std::vector<int64_t>{0}).statuses.empty());
  // Three offsets mean two lists, both empty. Each succeeds with status 0 and adds no points.
  const auto empties = pointlists::ConvexHulls(none, std::vector<int64_t>{0, 0, 0});
  EXPECT_EQ(empties.statuses, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(empties.offsets, (std::vector<int64_t>{0, 0, 0}));
}

// ---- The in-process run ---------------------------------------------------

TEST(Run, TheWindowedReportIsReturnedNotShown) {
  // The input announces 101 points and holds none; the count alone is enough for the stop with
  // 201.
  const auto result = pointlists::Run(Program::kTarvelw, {{"input.txt", {"101\n"}}});
  EXPECT_EQ(result.exitStatus, 201);
  ASSERT_TRUE(result.messageBox.has_value());
  EXPECT_EQ(result.messageBox->caption, "Error");
  EXPECT_EQ(result.messageBox->text.substr(0, 21), "Runtime error 201 at ");
  // The prefix checked above takes 21 characters, which leaves exactly 8 after it.
  EXPECT_EQ(result.messageBox->text.size(), 29u);
  EXPECT_TRUE(result.standardOutput.empty());
  EXPECT_TRUE(result.standardError.empty());
}

TEST(Run, ADirectoryInPlaceOfTheInputStopsWith21AndIsKept) {
  const auto result = pointlists::Run(
      Program::kPelvane2, {{"input1.txt", pointlists::kDirectory}, {"output1.txt", {"old"}}});
  EXPECT_EQ(result.exitStatus, 21);
  EXPECT_EQ(result.files.at("input1.txt"), pointlists::kDirectory);
  EXPECT_EQ(result.files.at("output1.txt").bytes, "old");  // an old result left untouched
  // The code is padded to three places, so 21 has two spaces before it and the prefix is 21
  // characters long, as with 201.
  EXPECT_EQ(result.standardOutput.substr(0, 21), "Runtime error  21 at ");
}

// ---- The host's state -----------------------------------------------------

// Made before any test takes the floating-point state: making it sets flags.
const Ragged kBatchLists = MixedLists(600, 5);

// Every call of the library, on an input that ends normally and on one
// that stops.
const std::vector<std::pair<const char*, std::function<void()>>>& EveryCall() {
  // Built once and kept, so the test can hold references into it. The tests pick entries by index,
  // so the range in the instantiation of HostStateTest must grow with this list.
  static const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"run",
       [] {
         // 1e5000 is beyond double and also beyond the 80-bit extended format, which ends near
         // 1e4932.
         pointlists::Run(Program::kTarvel, {{"input2.txt", {"2\n1e5000 0\n3 4\n"}}});
       }},
      {"run stopping", [] { pointlists::Run(Program::kTarvelw, {}); }},
      {"run help", [] { pointlists::Run(Program::kPelvane2, {}, {{"--help"}}); }},
      {"hull",
       [] {
         pointlists::ConvexHullInterleaved(std::vector<double>{0, 0, 1, 0, 0, 1});
       }},
      {"hull stopping",
       [] {
         pointlists::ConvexHull(std::vector<double>{kInfinity, 0},
                                std::vector<double>{0, kInfinity});
       }},
      {"verdict stopping",
       [] {
         // Two finite points whose edge is 2e308 long, which no double can hold.
         pointlists::IsConvexInterleaved(std::vector<double>{-1e308, 0, 1e308, 0});
       }},
      {"batch",
       [] {
         // Uses several threads, so the state must be kept when the work is shared out too.
         pointlists::ConvexHulls(kBatchLists.xy, kBatchLists.offsets, 4);
         pointlists::AreConvex(kBatchLists.xy, kBatchLists.offsets, 4);
       }},
  };
  return calls;
}

// A floating-point state no process starts with: toward zero, flush to
// zero, and on x86 a 53-bit x87 precision.
void SetUnusualFloatState() {
  fesetround(FE_TOWARDZERO);
#if defined(__x86_64__) || defined(__i386__)
  const uint16_t controlWord = 0x0E7F;  // 53 bits, toward zero, all masked
  // Replaces the whole control word, so the value has to repeat the rounding that fesetround has
  // just set.
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
#if defined(__x86_64__)
  // Read, changed and written back, so the rounding set by fesetround and the exception masks stay
  // as they are.
  uint32_t mxcsr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr |= 0x8040;  // flush to zero, denormals are zero
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

// What of the floating-point state a caller may count on: the rounding
// and the exception flags, and on x86 the whole x87 control word and
// MXCSR (the x87 condition codes are scratch, as after any comparison).
struct ObservedFloat {
  int rounding = 0;
  int flags = 0;
  // This and the next field stay 0 on processors without the register, so they compare equal
  // there.
  uint16_t x87ControlWord = 0;
  uint32_t mxcsr = 0;
  friend bool operator==(const ObservedFloat&, const ObservedFloat&) = default;
};

// Used by GoogleTest to show both states when the comparison fails.
std::ostream& operator<<(std::ostream& os, const ObservedFloat& f) {
  return os << "rounding " << f.rounding << " flags " << f.flags << " x87 " << f.x87ControlWord
            << " mxcsr " << f.mxcsr;
}

ObservedFloat ObserveFloat() {
  ObservedFloat observed;
  observed.rounding = fegetround();
  // On x86-64 this merges the flags of the x87 unit and SSE. The MXCSR read below holds SSE's
  // flags alone, and that tells the two apart.
  observed.flags = fetestexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("fnstcw %0" : "=m"(observed.x87ControlWord));
#endif
#if defined(__x86_64__)
  __asm__ volatile("stmxcsr %0" : "=m"(observed.mxcsr));
#endif
  return observed;
}

// Inexact in the x87 unit, invalid in SSE: a call that gave back only one
// unit's flags, or the other's in their place, is seen.
void RaiseFlagsInBothUnits() {
#if defined(__x86_64__)
  // volatile keeps the compiler from working out the division beforehand, which would raise no
  // flag. A third has no exact binary form, so the result is inexact.
  volatile long double third = 1.0L;
  third = third / 3.0L;
  volatile double zero = 0.0;
  // Zero divided by zero gives NaN and raises the invalid flag.
  zero = zero / zero;
#else
  feraiseexcept(FE_INEXACT | FE_INVALID);
#endif
}

// Does nothing; its address is the mark that shows whether a handler was replaced.
void Handler(int) {}

// Each call, with the caller's exception flags clear and with some set (in
// the x87 unit and in SSE's MXCSR), which a call must neither lose nor add to.
class HostStateTest : public testing::TestWithParam<std::tuple<size_t, bool>> {};

// Sets up an unusual value for each piece of process state, makes the call, reads everything back,
// then undoes the setup. The checks come last, so that a failure is reported with the real output,
// directory and rounding in place.
TEST_P(HostStateTest, FloatingPointErrnoSignalsDirectoryAndOutputAreKept) {
  const auto& [name, call] = EveryCall()[std::get<0>(GetParam())];
  const bool callerHasFlags = std::get<1>(GetParam());
  ObservedFloat before, after;
  FloatState start{};
  // Saved before the unusual state is set, and restored ahead of the checks so that later tests
  // start from the ordinary state.
  SaveFloatState(start);
  SetUnusualFloatState();

  struct sigaction handler {
  }, oldHandlers[3], handlersAfter[3];
  handler.sa_handler = Handler;
  const int signals[3] = {SIGSEGV, SIGPIPE, SIGXFSZ};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &handler, &oldHandlers[i]);
  // Exactly SIGUSR1 blocked, whatever earlier tests left.
  sigset_t blocked, maskBefore, maskAfter, maskOriginal;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_SETMASK, &blocked, &maskOriginal);
  // With a null set this changes nothing and only reads the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &maskBefore);

  const std::filesystem::path directoryBefore = std::filesystem::current_path();
  char scratch[] = "/tmp/pointlists-host-XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  ASSERT_EQ(chdir(scratch), 0);
  // Inputs a run that reached the real directory would read, and answer.
  const std::vector<std::string> decoys = {"input.txt", "input1.txt", "input2.txt"};
  // The names are listed in sorted order, as the later comparison with the sorted directory
  // entries needs.
  for (const std::string& decoy : decoys) std::ofstream(decoy) << "1\n0 0\n";
  int output[2];
  // Without O_NONBLOCK the later read would wait forever on an empty pipe, which is the expected
  // case.
  ASSERT_EQ(pipe2(output, O_NONBLOCK), 0);
  // Text still in the buffer would otherwise be flushed into the pipe and be taken for output of
  // the call.
  fflush(stdout);
  const int savedOutput = dup(1), savedError = dup(2);
  dup2(output[1], 1);
  dup2(output[1], 2);

  // Taken last: setting up the rest may raise flags of its own.
  feclearexcept(FE_ALL_EXCEPT);
  if (callerHasFlags) RaiseFlagsInBothUnits();
  before = ObserveFloat();
  // A non-zero value, so that a call that clears errno is caught as well as one that sets it.
  errno = EDOM;
  call();
  // Read at once, since the calls that follow may change errno themselves.
  const int errnoAfter = errno;
  after = ObserveFloat();

  dup2(savedOutput, 1);
  dup2(savedError, 2);
  close(savedOutput);
  close(savedError);
  char byte;
  // The write end is still open here, so an empty pipe gives -1. Were it closed first, the read
  // would give 0 for end of file and the check for -1 would fail.
  const ssize_t written = read(output[0], &byte, 1);
  close(output[0]);
  close(output[1]);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch))
    left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  const std::filesystem::path directoryAfter = std::filesystem::current_path();
  // The working directory has been noted above; the process leaves scratch before it is deleted.
  ASSERT_EQ(chdir(directoryBefore.c_str()), 0);
  std::filesystem::remove_all(scratch);
  pthread_sigmask(SIG_BLOCK, nullptr, &maskAfter);
  // One call does both jobs: it puts the old handler back and reports the one in place until now,
  // which should still be Handler.
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &oldHandlers[i], &handlersAfter[i]);
  pthread_sigmask(SIG_SETMASK, &maskOriginal, nullptr);
  RestoreFloatState(start);

  EXPECT_EQ(errnoAfter, EDOM) << name;
  EXPECT_EQ(before, after) << name;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(handlersAfter[i].sa_handler, &Handler) << name << ", signal " << signals[i];
  for (int sig = 1; sig < NSIG; ++sig)
    EXPECT_EQ(sigismember(&maskBefore, sig), sigismember(&maskAfter, sig)) << name << " " << sig;
  EXPECT_EQ(written, -1) << name << ": wrote to the real standard output or error";
  EXPECT_EQ(left, decoys) << name << ": wrote into the working directory";
  EXPECT_EQ(directoryAfter, std::filesystem::path(scratch)) << name;
}

// The range stops before 7, so it gives indices 0 to 6 for the seven entries of EveryCall. Each
// runs twice, with flags clear and with flags set.
INSTANTIATE_TEST_SUITE_P(EveryCall, HostStateTest,
                         testing::Combine(testing::Range<size_t>(0, 7), testing::Bool()));

// The caller's unusual floating-point state must not reach the answer.
TEST(HostState, TheCallersRoundingChangesNoResult) {
  // A subnormal that is no zero when the leftmost point is chosen; ties
  // and a huge value that rounding toward zero would write otherwise.
  const pointlists::Directory input = {
      {"input2.txt", {"4\n1e-310 5\n0 1\n0.125 2.675\n1e300 -3.3\n"}}};
  const auto plain = pointlists::Run(Program::kTarvel, input);
  FloatState start{};
  SaveFloatState(start);
  // 1e-310 is below the smallest normal double, about 2.2e-308. Read as zero it would tie with the
  // x of the second point, and the leftmost point could change.
  SetUnusualFloatState();
  const auto unusual = pointlists::Run(Program::kTarvel, input);
  // Restored before the comparison, so GoogleTest does not run in the unusual state.
  RestoreFloatState(start);
  EXPECT_EQ(unusual.files, plain.files);
}

// ---- Threads ---------------------------------------------------------------

TEST(Threads, ManyRunsAtOnceGiveWhatEachGivesAlone) {
  std::mt19937_64 random(3);
  std::vector<std::string> inputs;
  for (int i = 0; i < 64; ++i) {
    // Counts run from -2 to 101, which covers negative counts, zero and one above the capacity.
    // For counts below 1 the loop writes no points.
    const int count = static_cast<int>(random() % 104) - 2;
    std::string text = std::to_string(count) + "\n";
    for (int p = 0; p < count; ++p)
      text += std::to_string(static_cast<int>(random() % 200) - 100) + " " +
              (random() % 30 == 0 ? "1e400" : std::to_string(static_cast<int>(random() % 200))) +
              "\n";
    inputs.push_back(text);
  }
  // Matches names by index: program k reads the file names[k], and input i always goes to program
  // i % 3.
  const Program programs[] = {Program::kPelvane2, Program::kTarvel, Program::kTarvelw};
  const char* names[] = {"input1.txt", "input2.txt", "input.txt"};
  std::vector<pointlists::RunResult> alone;
  // The reference results are made one after another before any thread starts; the threads then
  // only read them.
  for (size_t i = 0; i < inputs.size(); ++i)
    alone.push_back(pointlists::Run(programs[i % 3], {{names[i % 3], {inputs[i]}}}));
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  // Each thread counts in its own element, so no lock is needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Starting at t in steps of 3 keeps i % 3 equal to t % 3, so a thread stays with one
      // program. Threads 0, 3 and 6 run the same program on overlapping inputs at once, while the
      // others run different ones beside them.
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = static_cast<size_t>(t); i < inputs.size(); i += 3) {
          const auto result = pointlists::Run(programs[i % 3], {{names[i % 3], {inputs[i]}}});
          if (result.exitStatus != alone[i].exitStatus || result.files != alone[i].files ||
              result.standardOutput != alone[i].standardOutput)
            ++mismatches[static_cast<size_t>(t)];
        }
    });
  // The counts may be read only after all threads have ended.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << t;
}

}  // namespace
