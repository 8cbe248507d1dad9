// The run frame: message text, error numbers, the exit on each path, and
// the rounding to double with its overflow and invalid-operation stops.
#include "runframe/run_frame.h"

#include <gtest/gtest.h>
#if !defined(__wasm__)
#include <link.h>
#endif

#include <cfloat>
#include <cmath>
#include <string>

#include "arithmetic/extended.h"
#include "runframe/float_faults.h"
#include "runframe/machine_context.h"
#include "tests/death_tests.h"

namespace {

std::string TextFor(int32_t number, uint32_t location) {
  exitStatus = number;
  errorLocation = location;
  BuildErrorText();
  return std::string(errorText, kErrorTextLength);
}

TEST(BuildErrorText, NumberRightAlignedAndLocationInEightHexDigits) {
  EXPECT_EQ(TextFor(0, 255), "Runtime error   0 at 000000FF");
  EXPECT_EQ(TextFor(2, 255), "Runtime error   2 at 000000FF");
  EXPECT_EQ(TextFor(32, 255), "Runtime error  32 at 000000FF");
  EXPECT_EQ(TextFor(106, 255), "Runtime error 106 at 000000FF");
  EXPECT_EQ(TextFor(205, 0xDEADBEEF), "Runtime error 205 at DEADBEEF");
  // Starts from the template each time: nothing of a longer text remains.
  EXPECT_EQ(TextFor(7, 0x1A), "Runtime error   7 at 0000001A");
  EXPECT_EQ(errorText[kErrorTextLength], '\0');
}

TEST(IoErrorNumber, LowEightBitsButNeverZero) {
  EXPECT_EQ(IoErrorNumber(2), 2);
  EXPECT_EQ(IoErrorNumber(255), 255);
  EXPECT_EQ(IoErrorNumber(300), 44);
  EXPECT_EQ(IoErrorNumber(256), 255);
  EXPECT_EQ(IoErrorNumber(512), 255);
}

#if POINTLISTS_FAULT_SIGNALS
// The address at which the loader mapped the program's first segment,
// found from the program headers rather than from the run frame's own
// start symbol.
uintptr_t FirstLoadedByte() {
  uintptr_t first = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        uintptr_t lowest = UINTPTR_MAX;
        for (int i = 0; i < info->dlpi_phnum; ++i)
          if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
        *static_cast<uintptr_t*>(found) = info->dlpi_addr + lowest;
        return 1;  // the first entry is the program itself
      },
      &first);
  return first;
}

// A location is the code's offset from the image's first byte, the
// address that addr2line takes; the first byte itself is 1, as 0 means
// no location.
TEST(CodeLocation, IsTheOffsetFromTheFirstLoadedByte) {
  const uintptr_t start = FirstLoadedByte();
  ASSERT_NE(start, 0u);
  const uintptr_t code = reinterpret_cast<uintptr_t>(&IoCheck);
  EXPECT_EQ(CodeLocation(reinterpret_cast<const void*>(code)), code - start);
  EXPECT_EQ(CodeLocation(reinterpret_cast<const void*>(start)), 1u);
}
#endif

// The windowed report handed to a fresh start is read back from its text;
// anything but a text the frame builds itself is refused.
TEST(ReadErrorText, ReadsBackWhatBuildErrorTextWrites) {
  struct Stop {
    int32_t number;
    uint32_t location;
  };
  for (Stop stop : {Stop{1, 1}, Stop{2, 0x6006}, Stop{217, 0xFF000002}, Stop{255, 0xFFFFFFFF}}) {
    const std::string text = TextFor(stop.number, stop.location);
    int32_t number = -1;
    uint32_t location = 0;
    ASSERT_TRUE(ReadErrorText(text.c_str(), number, location)) << text;
    EXPECT_EQ(number, stop.number);
    EXPECT_EQ(location, stop.location);
  }
  const char* const refused[] = {
      "",
      "Runtime error   2 at 0000600",    // short
      "Runtime error   2 at 000060066",  // long
      "Runtime error   2 at 00006o06",   // not hexadecimal
      "Runtime error   2 at 0000600a",   // lower case
      "Runtime error   2 at 00000000",   // no location
      "Runtime error 256 at 00006006",   // beyond a byte
      "Runtime error   0 at 00000001",   // a stop that would end as a success
      "Runtime error 2   at 00006006",   // not right-aligned
      "Runtime error  02 at 00006006",   // a leading zero
      "Runtime_error   2 at 00006006",
  };
  for (const char* text : refused) {
    int32_t number = -1;
    uint32_t location = 0;
    EXPECT_FALSE(ReadErrorText(text, number, location)) << '"' << text << '"';
  }
}

TEST(RunFrameDeathTest, IoCheckStopsWithThePendingNumber) {
  EXPECT_EXIT(
      {
        ReportToConsole = true;
        StartRun();
        pendingIoError = 300;
        IoCheck();
      },
      testing::ExitedWithCode(44), "");
  pendingIoError = 0;
  IoCheck();  // returns
}

TEST(RunFrameDeathTest, TheWindowedReportFallsBackToOneLineOnStandardError) {
  EXPECT_EXIT(
      {
        ReportToConsole = false;
        StartRun();
        ErrorStop(2, 0x1234);
      },
      testing::ExitedWithCode(2), "^Error: Runtime error   2 at 00001234\n$");
}

TEST(RunFrameDeathTest, NormalEndExitsWithZero) {
  EXPECT_EXIT(
      {
        StartRun();
        FinishRun();
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(RunFrameDeathTest, PlatformFaultsBecomeErrorStops) {
  EXPECT_EXIT(
      {
        StartRun();
        raise(SIGINT);
      },
      testing::ExitedWithCode(217), "");
  EXPECT_EXIT(
      {
        StartRun();
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      },
      testing::ExitedWithCode(216), "");
}

TEST(StartRun, LoadsExtendedPrecisionWithAllTrapsMasked) {
  StartRun();
#if !POINTLISTS_SOFTWARE_EXTENDED
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  EXPECT_EQ(word >> 8 & 3, 3) << "precision: a 64-bit significand";
  EXPECT_EQ(word >> 10 & 3, 0) << "rounding: to nearest, ties to even";
  EXPECT_EQ(word & 0x3F, 0x3F) << "every exception masked";
#endif
  // The same by what the arithmetic gives, on either backend; volatile,
  // so that the compiler's rounding takes no part.
  volatile double belowOne[] = {0x1p-63, 0x1p-64, 0x1.8p-64};
  const Extended one = 1.0;
  EXPECT_NE(one + belowOne[0], one) << "a 64-bit significand";
  EXPECT_EQ(one + belowOne[1], one) << "a tie goes to the even neighbour, down here";
  EXPECT_EQ(one + belowOne[2], one + belowOne[0]) << "beyond a tie, to the nearest, up here";
  EXPECT_EQ(-one - belowOne[2], -one - belowOne[0]) << "and away from zero below it";
  signal(SIGINT, SIG_DFL);
  signal(SIGSEGV, SIG_DFL);
}

// DBL_MAX + half an ulp is a tie; DBL_MAX's significand is odd, so it
// rounds to infinity.
const Extended kHalfUlpBeyondMax = static_cast<Extended>(DBL_MAX) + 0x1p970;

// The extended value next below a positive one whose significand is not
// a power of two.
Extended NextBelow(Extended value) {
  return ExtendedFromFields(SignAndExponentBits(value), SignificandBits(value) - 1);
}

// Beyond the double range either way; each product is exact to 64 bits
// or nearly so, far from any double.
const Extended kAbout1e400 = Extended(1e200) * 1e200;
const Extended kAbout1em400 = Extended(1e-200) * 1e-200;
const Extended kLargestExtended = ExtendedFromFields(kExponentFieldAllOnes - 1, ~uint64_t{0});
const Extended kInfinity = HUGE_VAL;

TEST(StoreDouble, JustBelowTheTieRoundsToTheLargestDouble) {
  EXPECT_EQ(StoreDouble(NextBelow(kHalfUlpBeyondMax)), DBL_MAX);
  EXPECT_EQ(StoreDouble(-NextBelow(kHalfUlpBeyondMax)), -DBL_MAX);
  EXPECT_EQ(StoreDouble(kAbout1em400), 0.0);
  EXPECT_TRUE(std::isinf(StoreDouble(-kInfinity)));
}

TEST(StoreDoubleDeathTest, BeyondTheRangeStopsWith205AndNaNWith207) {
  EXPECT_EXIT(StoreDouble(kHalfUlpBeyondMax), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(StoreDouble(-kAbout1e400), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(StoreDouble(kInfinity - kInfinity), testing::ExitedWithCode(207), "");
}

TEST(CheckedProductDeathTest, OnlyAnOverflowFromFiniteOperandsStops) {
  EXPECT_EQ(CheckedProduct(kInfinity, 2.0), kInfinity);
  EXPECT_EXIT(CheckedProduct(kLargestExtended, 2.0), testing::ExitedWithCode(205), "");
}

}  // namespace
