// The library used as callers misuse it: every misuse gives its error with
// the caller's buffers as they were, and none can crash the host, abort
// it or change an answer (memory running out, a cancelled thread, offsets
// changed during the call, a call from a signal handler).
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "library/pointlists.h"
#include "library/pointlists_cxx.h"

#if defined(__SANITIZE_ADDRESS__)
#define POINTLISTS_TEST_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POINTLISTS_TEST_LEAKS 1
#endif
#endif
#if POINTLISTS_TEST_LEAKS
#include <sanitizer/lsan_interface.h>
#endif
// ThreadSanitizer's run-time defines the global operator new itself, so
// there the allocations cannot be watched or made to fail.
#if defined(__SANITIZE_THREAD__)
#define POINTLISTS_TEST_ALLOCATIONS 0
#elif defined(__has_feature)
#define POINTLISTS_TEST_ALLOCATIONS !__has_feature(thread_sanitizer)
#else
#define POINTLISTS_TEST_ALLOCATIONS 1
#endif

// ---- Memory that runs out on purpose -------------------------------------

namespace {
// The allocation on this thread that fails: 1 the next, 0 none.
thread_local long allocationsUntilFailure = 0;
thread_local bool allocationFailed = false;
// The largest allocation on this thread since it was last cleared.
thread_local size_t largestAllocation = 0;
}  // namespace

#if POINTLISTS_TEST_ALLOCATIONS
// Kept out of line: where g++ inlines them it takes the free for a
// mismatch with the new.
__attribute__((noinline)) void* operator new(size_t size) {
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  largestAllocation = std::max(largestAllocation, size);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((noinline)) void operator delete(void* memory, size_t) noexcept { std::free(memory); }

#endif

namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

std::vector<double> Square() { return {0, 0, 1, 0, 1, 1, 0, 1}; }

// ---- 100 points just before a page that cannot be read -------------------

class GuardedPoints {
 public:
  GuardedPoints() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = 2 * POINTLISTS_POINT_CAPACITY * sizeof(double);
    mappedSize_ = ((bytes + page - 1) / page + 1) * page;
    mapped_ = static_cast<unsigned char*>(
        mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    unsigned char* guard = mapped_ + mappedSize_ - page;
    mprotect(guard, page, PROT_NONE);
    xy_ = reinterpret_cast<double*>(guard) - 2 * POINTLISTS_POINT_CAPACITY;
    for (int i = 0; i < 2 * POINTLISTS_POINT_CAPACITY; ++i) xy_[i] = (i * 7) % 13;
  }
  ~GuardedPoints() { munmap(mapped_, mappedSize_); }
  GuardedPoints(const GuardedPoints&) = delete;
  GuardedPoints& operator=(const GuardedPoints&) = delete;

  // The last count readable values before the guard.
  const double* Last(size_t count) const { return xy_ + 2 * POINTLISTS_POINT_CAPACITY - count; }

 private:
  unsigned char* mapped_;
  size_t mappedSize_;
  double* xy_;
};

const GuardedPoints& Guarded() {
  static const GuardedPoints points;
  return points;
}

// ---- The table of misuses of the C face ------------------------------------

struct Buffers {
  int32_t out[8];
  size_t count;
  int64_t offsets[3];
  int convex;
};

struct Misuse {
  const char* name;
  int expected;
  std::function<int(Buffers&)> call;
};

void PrintTo(const Misuse& c, std::ostream* os) { *os << c.name; }

int RunRefused(int program, const pointlists_file* files, size_t count,
               const pointlists_run_options* options = nullptr) {
  pointlists_run_result* result = reinterpret_cast<pointlists_run_result*>(&result);
  const int code = pointlists_run(program, files, count, options, &result);
  if (result != nullptr) {
    pointlists_free_result(result);
    return INT_MIN;  // a result where none was due
  }
  return code;
}

const unsigned char kInput[] = "1\n0 0\n";
constexpr size_t kFileSize = sizeof(pointlists_file);
constexpr size_t kOptionsSize = sizeof(pointlists_run_options);

const Misuse kMisuses[] = {
    // The program number, as an int: none is undefined.
    {"ProgramMinusOne", POINTLISTS_ERROR_UNKNOWN_PROGRAM,
     [](Buffers&) { return RunRefused(-1, {}, 0); }},
    {"ProgramThree", POINTLISTS_ERROR_UNKNOWN_PROGRAM,
     [](Buffers&) { return RunRefused(3, {}, 0); }},
    {"ProgramIntMin", POINTLISTS_ERROR_UNKNOWN_PROGRAM,
     [](Buffers&) { return RunRefused(INT_MIN, {}, 0); }},
    // The capacity before the points: no point past the 100 readable ones.
    {"HullCountOfSizeMax", 201,
     [](Buffers& b) {
       return pointlists_convex_hull_interleaved(Guarded().Last(200), SIZE_MAX, b.out, &b.count);
     }},
    {"HullCountOf101", 201,
     [](Buffers& b) {
       return pointlists_convex_hull_interleaved(Guarded().Last(200), 101, b.out, &b.count);
     }},
    {"HullOfTwoArraysTooLong", 201,
     [](Buffers& b) {
       const double* x = Guarded().Last(100);
       return pointlists_convex_hull(x, x, 1000, b.out, &b.count);
     }},
    {"VerdictCountOf100", 201,
     [](Buffers& b) {
       return pointlists_is_convex_interleaved(Guarded().Last(198), 100, &b.convex);
     }},
    {"VerdictCountOfSizeMax", 201,
     [](Buffers& b) {
       const double* x = Guarded().Last(99);
       return pointlists_is_convex(x, x, SIZE_MAX, &b.convex);
     }},
    {"HullOfANaN", POINTLISTS_ERROR_NOT_A_NUMBER,
     [](Buffers& b) {
       static const double xy[] = {0, 0, 1, 0, 0, std::numeric_limits<double>::quiet_NaN()};
       return pointlists_convex_hull_interleaved(xy, 3, b.out, &b.count);
     }},
    {"VerdictOfANaN", POINTLISTS_ERROR_NOT_A_NUMBER,
     [](Buffers& b) {
       static const double x[] = {0, std::numeric_limits<double>::quiet_NaN()};
       return pointlists_is_convex(x, x, 2, &b.convex);
     }},
    // Sizes of structs.
    {"FileStructSizeZero", POINTLISTS_ERROR_BAD_STRUCT_SIZE,
     [](Buffers&) {
       const pointlists_file file{0, "input2.txt", kInput, 6, 0};
       return RunRefused(POINTLISTS_TARVEL, &file, 1);
     }},
    {"FileStructSizeAboveTheLibrarys", POINTLISTS_ERROR_BAD_STRUCT_SIZE,
     [](Buffers&) {
       const pointlists_file files[2] = {{2 * kFileSize, "input2.txt", kInput, 6, 0}, {}};
       return RunRefused(POINTLISTS_TARVEL, files, 1);
     }},
    {"FileStructSizesDiffer", POINTLISTS_ERROR_BAD_STRUCT_SIZE,
     [](Buffers&) {
       const pointlists_file files[2] = {{kFileSize, "a", kInput, 6, 0},
                                         {kFileSize - 8, "b", kInput, 6, 0}};
       return RunRefused(POINTLISTS_TARVEL, files, 2);
     }},
    {"OptionsStructSizeZero", POINTLISTS_ERROR_BAD_STRUCT_SIZE,
     [](Buffers&) {
       const pointlists_run_options options{0, nullptr, 0, -1};
       return RunRefused(POINTLISTS_TARVEL, nullptr, 0, &options);
     }},
    {"OptionsArgumentsMissing", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](Buffers&) {
       const pointlists_run_options options{kOptionsSize, nullptr, 1, -1};
       return RunRefused(POINTLISTS_TARVEL, nullptr, 0, &options);
     }},
    {"NameWithSlash", POINTLISTS_ERROR_BAD_FILE_NAME,
     [](Buffers&) {
       const pointlists_file files[2] = {{kFileSize, "input2.txt", kInput, 6, 0},
                                         {kFileSize, "a/b", kInput, 6, 0}};
       return RunRefused(POINTLISTS_TARVEL, files, 2);
     }},
    // Batches: counts no array can hold, offsets out of order.
    {"BatchListCountOfSizeMax", POINTLISTS_ERROR_NULL_ARGUMENT,
     [](Buffers& b) {
       static const int64_t offsets[1] = {0};
       return pointlists_convex_hulls(nullptr, offsets, SIZE_MAX, 1, b.out, b.out, b.offsets);
     }},
    {"BatchOffsetsDecreaseLate", POINTLISTS_ERROR_BAD_OFFSETS,
     [](Buffers& b) {
       static const int64_t offsets[4] = {0, 1, 2, 1};
       static const std::vector<double> xy = Square();
       return pointlists_convex_hulls(xy.data(), offsets, 3, 1, b.out, b.out + 3, b.offsets);
     }},
    {"VerdictsOffsetsBelowZero", POINTLISTS_ERROR_BAD_OFFSETS,
     [](Buffers& b) {
       static const int64_t offsets[2] = {INT64_MIN, 0};
       static const std::vector<double> xy = Square();
       return pointlists_are_convex(xy.data(), offsets, 1, 1, b.out,
                                    reinterpret_cast<uint8_t*>(b.out + 1));
     }},
};

class MisuseTest : public testing::TestWithParam<Misuse> {};

TEST_P(MisuseTest, GivesItsErrorAndLeavesTheBuffers) {
  Buffers buffers;
  std::fill(std::begin(buffers.out), std::end(buffers.out), kUntouched);
  buffers.count = 77;
  std::fill(std::begin(buffers.offsets), std::end(buffers.offsets), kUntouched);
  buffers.convex = kUntouched;
  EXPECT_EQ(GetParam().call(buffers), GetParam().expected);
  for (int32_t value : buffers.out) EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(buffers.count, 77u);
  for (int64_t value : buffers.offsets) EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(buffers.convex, kUntouched);
  if (GetParam().expected < 0) {
    EXPECT_STRNE(pointlists_last_error_detail(), "") << "no detail for the error";
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, MisuseTest, testing::ValuesIn(kMisuses),
                         [](const auto& info) { return std::string(info.param.name); });

// A list above the capacity in a batch has its 201 without a point read.
TEST(Capacity, ABatchListAboveTheCapacityReadsNoPointOfIt) {
  const double* xy = Guarded().Last(200);
  const int64_t offsets[] = {0, 3, 3 + 201};  // the second list runs past the guard
  int32_t statuses[2];
  int32_t hulls[8];
  int64_t hullOffsets[3];
  ASSERT_EQ(pointlists_convex_hulls(xy, offsets, 2, 1, statuses, hulls, hullOffsets),
            POINTLISTS_OK);
  EXPECT_EQ(statuses[1], 201);
  EXPECT_EQ(hullOffsets[2], hullOffsets[1]);
  uint8_t convex[2];
  ASSERT_EQ(pointlists_are_convex(xy, offsets, 2, 1, statuses, convex), POINTLISTS_OK);
  EXPECT_EQ(statuses[1], 201);
}

// ---- The per-call detail ----------------------------------------------------

TEST(Detail, NamesTheArgumentAndIsClearedByTheNextCall) {
  const pointlists_file files[3] = {{kFileSize, "input2.txt", kInput, 6, 0},
                                    {kFileSize, "out", kInput, 6, 0},
                                    {kFileSize, "..", kInput, 6, 0}};
  EXPECT_EQ(RunRefused(POINTLISTS_TARVEL, files, 3), POINTLISTS_ERROR_BAD_FILE_NAME);
  EXPECT_NE(std::string(pointlists_last_error_detail()).find("files[2]"), std::string::npos)
      << pointlists_last_error_detail();
  const std::vector<double> xy = Square();
  const int64_t offsets[] = {0, 2, 4, 3};
  int32_t out[8];
  int64_t hullOffsets[4];
  EXPECT_EQ(pointlists_convex_hulls(xy.data(), offsets, 3, 1, out, out + 3, hullOffsets),
            POINTLISTS_ERROR_BAD_OFFSETS);
  EXPECT_NE(std::string(pointlists_last_error_detail()).find("offsets[3]"), std::string::npos)
      << pointlists_last_error_detail();
  size_t count = 0;
  EXPECT_EQ(pointlists_convex_hull_interleaved(xy.data(), 4, out, &count), POINTLISTS_OK);
  EXPECT_STREQ(pointlists_last_error_detail(), "");
}

// ---- The C++ face ------------------------------------------------------------

struct CxxMisuse {
  const char* name;
  int expected;
  std::function<void()> call;
};

void PrintTo(const CxxMisuse& c, std::ostream* os) { *os << c.name; }

const std::vector<double> kThreePoints = {0, 0, 1, 0, 0, 1};
const int64_t kMinusTwoToThe40 = -(int64_t{1} << 40);
const int64_t kMinusTwoToThe30 = -(int64_t{1} << 30);

const CxxMisuse kCxxMisuses[] = {
    // The offsets are checked before anything is sized from them.
    {"HullsFromMinusTwoToThe40", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::ConvexHulls(kThreePoints, std::vector<int64_t>{kMinusTwoToThe40, 3});
     }},
    {"HullsFromInt64Min", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::ConvexHulls(kThreePoints, std::vector<int64_t>{INT64_MIN, 0});
     }},
    {"HullsFromMinusTwoToThe30", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::ConvexHulls(kThreePoints, std::vector<int64_t>{kMinusTwoToThe30, 3});
     }},
    {"HullsDecreasing", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::ConvexHulls(kThreePoints, std::vector<int64_t>{0, 3, 1});
     }},
    {"VerdictsFromInt64Min", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::AreConvex(kThreePoints, std::vector<int64_t>{INT64_MIN, 0});
     }},
    {"VerdictsPastThePoints", POINTLISTS_ERROR_BAD_OFFSETS,
     [] {
       pointlists::AreConvex(kThreePoints, std::vector<int64_t>{0, 4});
     }},
    // A zero byte would cut a name or an argument short.
    {"NameWithZeroByte", POINTLISTS_ERROR_BAD_FILE_NAME,
     [] {
       pointlists::Run(pointlists::Program::kTarvel,
                       {{std::string("input2.txt\0junk", 15), {"3\n0 0\n1 0\n0 1\n"}}});
     }},
    {"ArgumentWithZeroByte", POINTLISTS_ERROR_BAD_ARGUMENT,
     [] { pointlists::Run(pointlists::Program::kTarvel, {}, {{std::string("--help\0x", 8)}}); }},
};

class CxxMisuseTest : public testing::TestWithParam<CxxMisuse> {};

// Before anything is sized from the arguments: no large allocation first.
TEST_P(CxxMisuseTest, ThrowsTheErrorWithItsCode) {
  constexpr size_t kSmallAllocation = 1 << 16;
  largestAllocation = 0;
  try {
    GetParam().call();
    ADD_FAILURE() << "nothing thrown";
  } catch (const pointlists::Error& error) {
    EXPECT_EQ(error.code(), GetParam().expected) << error.what();
    EXPECT_FALSE(error.detail().empty()) << error.what();
  }
  if (POINTLISTS_TEST_ALLOCATIONS) {
    EXPECT_LT(largestAllocation, kSmallAllocation);
  }
}

INSTANTIATE_TEST_SUITE_P(Cxx, CxxMisuseTest, testing::ValuesIn(kCxxMisuses),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Arguments that must not change the answer ------------------------------

// A limit of 4 GiB and more is no limit for a small run, on 32-bit
// machines too.
TEST(FileSizeLimit, LimitsOfFourGibibytesAndMoreCutNothing) {
  const pointlists::Directory input = {{"input2.txt", {"3\n0 0\n1 0\n0 1\n"}}};
  const pointlists::RunResult unlimited = pointlists::Run(pointlists::Program::kTarvel, input);
  ASSERT_EQ(unlimited.exitStatus, 0);
  for (long long limit : {4294967296LL, 4294967396LL, 1LL << 40, LLONG_MAX}) {
    const auto limited = pointlists::Run(pointlists::Program::kTarvel, input, {{}, limit});
    EXPECT_EQ(limited.exitStatus, 0) << limit;
    EXPECT_EQ(limited.files, unlimited.files) << limit;
  }
}

// A caller's struct shorter than the library's: what lies past its
// struct_size is not read, and the fields there count as zero (here a
// file-size limit of 0, which cuts the result to nothing).
TEST(StructSize, FieldsPastAShorterStructReadAsZero) {
  const pointlists::Directory input = {{"input2.txt", {"3\n0 0\n1 0\n0 1\n"}}};
  const pointlists_file file{
      kFileSize, "input2.txt",
      reinterpret_cast<const unsigned char*>(input.at("input2.txt").bytes.data()),
      input.at("input2.txt").bytes.size(), 0};
  const pointlists_run_options shorter{offsetof(pointlists_run_options, file_size_limit), nullptr,
                                       0, -1};
  pointlists_run_result* result = nullptr;
  ASSERT_EQ(pointlists_run(POINTLISTS_TARVEL, &file, 1, &shorter, &result), POINTLISTS_OK);
  EXPECT_EQ(result->exit_status, 27);
  pointlists_free_result(result);
  const pointlists_run_options whole{kOptionsSize, nullptr, 0, -1};
  ASSERT_EQ(pointlists_run(POINTLISTS_TARVEL, &file, 1, &whole, &result), POINTLISTS_OK);
  EXPECT_EQ(result->exit_status, 0);
  pointlists_free_result(result);
}

// The hull may be written over the points it comes from.
TEST(Overlap, TheHullWrittenOverItsOwnPoints) {
  const std::vector<double> xy = {1, 1, 0, 0, 2, 0, 2, 2, 0, 2};
  std::vector<double> shared = xy;
  size_t count = 0;
  ASSERT_EQ(pointlists_convex_hull_interleaved(shared.data(), 5,
                                               reinterpret_cast<int32_t*>(shared.data()), &count),
            POINTLISTS_OK);
  std::vector<int32_t> got(count);
  std::memcpy(got.data(), shared.data(), count * sizeof(int32_t));
  EXPECT_EQ(got, pointlists::ConvexHullInterleaved(xy).points);
}

TEST(Verdict, NoneOneAndTwoVerticesAreConvex) {
  for (const std::vector<double>& xy :
       {std::vector<double>{}, std::vector<double>{3, -1}, std::vector<double>{3, -1, -7, 1e300}}) {
    const pointlists::ConvexityResult verdict = pointlists::IsConvexInterleaved(xy);
    EXPECT_EQ(verdict.stop, 0) << xy.size() / 2;
    EXPECT_TRUE(verdict.convex) << xy.size() / 2;
  }
}

// ---- Offsets changed during the call ----------------------------------------

// Another thread flips one offset between a value that fits and one that
// makes the offsets decrease. The call sees one or the other: either it
// refuses them with nothing written, or it gives the answer of the
// offsets that fit, never a mixture (a list read with a size from one
// read and a start from another).
TEST(Offsets, EachIsReadOnceWhileAnotherThreadChangesThem) {
  constexpr size_t kLists = 4000;
  constexpr size_t kFlipped = kLists / 2;
  std::vector<double> xy;
  std::vector<int64_t> offsets{0};
  for (size_t l = 0; l < kLists; ++l) {
    xy.insert(xy.end(), {0, 0, 1, 0, 0, 1});
    offsets.push_back(offsets.back() + 3);
  }
  xy.resize(xy.size() + 2 * 4000, 0.5);  // room for anything a wrong read could take
  const int64_t fits = offsets[kFlipped];
  const int64_t decreases = offsets[kFlipped + 1] + 4000;
  const pointlists::BatchHulls expected = pointlists::ConvexHulls(xy, offsets, 1);
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    std::atomic_ref<int64_t> flipped(offsets[kFlipped]);
    while (!done.load(std::memory_order_relaxed)) {
      flipped.store(decreases, std::memory_order_relaxed);
      flipped.store(fits, std::memory_order_relaxed);
    }
  });
  int mixtures = 0;
  int refusals = 0;
  for (int round = 0; round < 300 && mixtures == 0; ++round) {
    std::vector<int32_t> statuses(kLists, kUntouched);
    std::vector<int32_t> hulls(xy.size() / 2, kUntouched);
    std::vector<int64_t> hullOffsets(kLists + 1, kUntouched);
    const int code = pointlists_convex_hulls(xy.data(), offsets.data(), kLists, 2, statuses.data(),
                                             hulls.data(), hullOffsets.data());
    if (code == POINTLISTS_ERROR_BAD_OFFSETS) {
      ++refusals;
      if (std::any_of(statuses.begin(), statuses.end(), [](int32_t s) { return s != kUntouched; }))
        ++mixtures;
      continue;
    }
    hulls.resize(expected.points.size());
    if (code != POINTLISTS_OK || statuses != expected.statuses || hullOffsets != expected.offsets ||
        hulls != expected.points)
      ++mixtures;
  }
  done = true;
  flipper.join();
  EXPECT_EQ(mixtures, 0) << refusals << " refusals";
}

// ---- Memory running out ---------------------------------------------------------

// Each allocation of the call failing in turn: the call returns NO_MEMORY
// with nothing written, or (when that allocation was a helper thread's,
// whose share the others take) the whole answer.
TEST(NoMemory, EveryAllocationOfABatchFailingInTurn) {
  if (!POINTLISTS_TEST_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's operator new is in the way";
  std::vector<double> xy;
  std::vector<int64_t> offsets{0};
  for (int l = 0; l < 2000; ++l) {
    xy.insert(xy.end(), {0, 0, 2, 0, 1, 1, 2, 2, 0, 2});
    offsets.push_back(offsets.back() + 5);
  }
  const pointlists::BatchHulls expected = pointlists::ConvexHulls(xy, offsets, 1);
  int failures = 0;
  for (long n = 1; n < 100; ++n) {
    std::vector<int32_t> statuses(2000, kUntouched), hulls(10000, kUntouched);
    std::vector<int64_t> hullOffsets(2001, kUntouched);
    allocationFailed = false;
    allocationsUntilFailure = n;
    const int code = pointlists_convex_hulls(xy.data(), offsets.data(), 2000, 4, statuses.data(),
                                             hulls.data(), hullOffsets.data());
    allocationsUntilFailure = 0;
    if (code == POINTLISTS_ERROR_NO_MEMORY) {
      ++failures;
      EXPECT_TRUE(
          std::all_of(statuses.begin(), statuses.end(), [](int32_t s) { return s == kUntouched; }))
          << "allocation " << n;
      EXPECT_EQ(hullOffsets[0], kUntouched) << "allocation " << n;
      continue;
    }
    ASSERT_EQ(code, POINTLISTS_OK) << "allocation " << n;
    hulls.resize(expected.points.size());
    EXPECT_EQ(statuses, expected.statuses) << "allocation " << n;
    EXPECT_EQ(hulls, expected.points) << "allocation " << n;
    if (!allocationFailed) break;
  }
  EXPECT_GT(failures, 0);
}

TEST(NoMemory, EveryAllocationOfARunFailingInTurn) {
  if (!POINTLISTS_TEST_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's operator new is in the way";
  const std::string input = "4\n0 0\n1 0\n1 1\nbad 1\n";
  const pointlists_file file{kFileSize, "input2.txt",
                             reinterpret_cast<const unsigned char*>(input.data()), input.size(), 0};
  int failures = 0;
  for (long n = 1; n < 200; ++n) {
    pointlists_run_result* result = nullptr;
    allocationFailed = false;
    allocationsUntilFailure = n;
    const int code = pointlists_run(POINTLISTS_TARVEL, &file, 1, nullptr, &result);
    allocationsUntilFailure = 0;
    if (code == POINTLISTS_ERROR_NO_MEMORY) {
      ++failures;
      EXPECT_EQ(result, nullptr);
      continue;
    }
    ASSERT_EQ(code, POINTLISTS_OK) << "allocation " << n;
    EXPECT_NE(result->exit_status, 0);
    pointlists_free_result(result);
    if (!allocationFailed) break;
  }
  EXPECT_GT(failures, 0);
}

// ---- A cancelled thread ------------------------------------------------------------

struct CancelledBatch {
  const std::vector<double>* xy;
  const std::vector<int64_t>* offsets;
  std::vector<int32_t> statuses;
  std::vector<int32_t> hulls;
  std::vector<int64_t> hullOffsets;
  int code = INT_MIN;
};

void* BatchWithCancellationPending(void* context) {
  CancelledBatch& batch = *static_cast<CancelledBatch*>(context);
  pthread_cancel(pthread_self());  // pending until a cancellation point
  batch.code =
      pointlists_convex_hulls(batch.xy->data(), batch.offsets->data(), batch.offsets->size() - 1, 2,
                              batch.statuses.data(), batch.hulls.data(), batch.hullOffsets.data());
  pthread_testcancel();
  return nullptr;
}

// The batch joins its helpers with the cancellation held off, and the
// cancellation acts after the call.
TEST(Cancellation, ABatchFinishesAndTheThreadIsCancelledAfterIt) {
  std::vector<double> xy;
  std::vector<int64_t> offsets{0};
  for (int l = 0; l < 3000; ++l) {
    xy.insert(xy.end(), {0, 0, 1, 0, 0, 1});
    offsets.push_back(offsets.back() + 3);
  }
  CancelledBatch batch{&xy, &offsets, std::vector<int32_t>(3000), std::vector<int32_t>(9000),
                       std::vector<int64_t>(3001)};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, BatchWithCancellationPending, &batch), 0);
  void* outcome = nullptr;
  ASSERT_EQ(pthread_join(thread, &outcome), 0);
  EXPECT_EQ(outcome, PTHREAD_CANCELED);
  EXPECT_EQ(batch.code, POINTLISTS_OK);
  EXPECT_EQ(batch.hullOffsets.back(), 9000);
}

// ---- A call from a signal handler ------------------------------------------------

std::atomic<int> handlerAnswers{0}, handlerRefusals{0}, handlerWrong{0};

void HullInHandler(int) {
  const double xy[] = {0, 0, 1, 0, 0, 1};
  int32_t hull[3] = {-1, -1, -1};
  size_t count = 0;
  const int code = pointlists_convex_hull_interleaved(xy, 3, hull, &count);
  if (code == POINTLISTS_ERROR_NESTED_CALL && count == 0 && hull[0] == -1)
    handlerRefusals.fetch_add(1, std::memory_order_relaxed);
  else if (code == POINTLISTS_OK && count == 3 && hull[0] == 0 && hull[1] == 1 && hull[2] == 2)
    handlerAnswers.fetch_add(1, std::memory_order_relaxed);
  else
    handlerWrong.fetch_add(1, std::memory_order_relaxed);
}

// A handler's call that lands inside the main loop's is refused, and the
// main loop's answers stay right.
TEST(Reentrancy, ACallFromAHandlerInsideAnotherIsRefusedAndChangesNoAnswer) {
  std::vector<double> xy;
  for (int i = 0; i < 40; ++i) xy.insert(xy.end(), {(i * 37) % 41 * 1.0, (i * 11) % 43 * 1.0});
  const std::vector<int32_t> expected = pointlists::ConvexHullInterleaved(xy).points;
  struct sigaction action {
  }, saved{};
  action.sa_handler = HullInHandler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &action, &saved), 0);
  const pthread_t mainThread = pthread_self();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done.load()) {
      pthread_kill(mainThread, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  int wrong = 0;
  std::vector<int32_t> hull(40);
  for (int round = 0; round < 2000000 && handlerRefusals.load() < 200; ++round) {
    size_t count = 0;
    const int code = pointlists_convex_hull_interleaved(xy.data(), 40, hull.data(), &count);
    if (code != POINTLISTS_OK || count != expected.size() ||
        !std::equal(expected.begin(), expected.end(), hull.begin()))
      ++wrong;
  }
  done = true;
  sender.join();
  sigaction(SIGUSR2, &saved, nullptr);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(handlerWrong.load(), 0);
  EXPECT_GT(handlerRefusals.load(), 0) << handlerAnswers.load() << " handler calls answered";
}

// ---- A run's end by a long jump ---------------------------------------------------

#if POINTLISTS_TEST_LEAKS
// A run that stops leaves by a long jump past the program's frames: an
// object there that owned memory would leak it, which LeakSanitizer sees.
TEST(LongJump, StopsLeaveNothingBehind) {
  const std::vector<std::pair<pointlists::Program, pointlists::Directory>> stops = {
      {pointlists::Program::kTarvel, {}},
      {pointlists::Program::kTarvel, {{"input2.txt", {"2\n0 0\nx 1\n"}}}},
      {pointlists::Program::kTarvel, {{"input2.txt", {"101\n"}}}},
      {pointlists::Program::kPelvane2, {{"input1.txt", {"3\n0 0\n1e200 0\n1e200 1e200\n"}}}},
      {pointlists::Program::kTarvelw, {{"input.txt", pointlists::kDirectory}}},
      {pointlists::Program::kPelvane2, {}},
  };
  for (const auto& [program, files] : stops)
    EXPECT_NE(pointlists::Run(program, files).exitStatus, 0);
  EXPECT_EQ(pointlists::Run(pointlists::Program::kTarvel, {{"input2.txt", {"3\n0 0\n1 0\n0 1\n"}}},
                            {{}, 3})
                .exitStatus,
            27);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

}  // namespace
