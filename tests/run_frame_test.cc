// The run frame: message text, error numbers, the exit on each path, and
// the rounding to double with its overflow and invalid-operation stops.
#include "datafiles/run_frame.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "datafiles/extended.h"

namespace {

std::string TextFor(int32_t number, uint32_t location) {
  exitStatus = number;
  errorLocation = location;
  BuildErrorText();
  return std::string(kErrorTemplate, kErrorTextLength);
}

TEST(BuildErrorText, NumberRightAlignedAndLocationInEightHexDigits) {
  EXPECT_EQ(TextFor(0, 255), "Runtime error   0 at 000000FF");
  EXPECT_EQ(TextFor(2, 255), "Runtime error   2 at 000000FF");
  EXPECT_EQ(TextFor(32, 255), "Runtime error  32 at 000000FF");
  EXPECT_EQ(TextFor(106, 255), "Runtime error 106 at 000000FF");
  EXPECT_EQ(TextFor(205, 0xDEADBEEF), "Runtime error 205 at DEADBEEF");
  // Starts from the template each time: nothing of a longer text remains.
  EXPECT_EQ(TextFor(7, 0x1A), "Runtime error   7 at 0000001A");
  EXPECT_EQ(kErrorTemplate[kErrorTextLength], '\0');
}

TEST(IoErrorNumber, LowEightBitsButNeverZero) {
  EXPECT_EQ(IoErrorNumber(2), 2);
  EXPECT_EQ(IoErrorNumber(255), 255);
  EXPECT_EQ(IoErrorNumber(300), 44);
  EXPECT_EQ(IoErrorNumber(256), 255);
  EXPECT_EQ(IoErrorNumber(512), 255);
}

TEST(MapFaultToError, TheTableAndItsDefault) {
  struct Row {
    uint32_t code;
    int32_t number;
  };
  const Row rows[] = {
      {0xC0000005, 216}, {0xC000008C, 201}, {0xC000008D, 206}, {0xC000008E, 200},
      {0xC000008F, 207}, {0xC0000090, 207}, {0xC0000091, 205}, {0xC0000092, 207},
      {0xC0000093, 206}, {0xC0000094, 200}, {0xC0000095, 215}, {0xC0000096, 218},
      {0xC00000FD, 202}, {0xC000013A, 217}, {0, 255},          {0xC000001D, 255},
  };
  for (const Row& row : rows) EXPECT_EQ(MapFaultToError(row.code), row.number) << row.code;
}

TEST(CodeLocation, IsNonZeroAndStable) {
  EXPECT_NE(CodeLocation(reinterpret_cast<const void*>(&IoCheck)), 0u);
  EXPECT_EQ(CodeLocation(reinterpret_cast<const void*>(&IoCheck)),
            CodeLocation(reinterpret_cast<const void*>(&IoCheck)));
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
  EXPECT_EQ(word & 0x0F00, kFloatControlWord & 0x0F00);  // precision, rounding
  EXPECT_EQ(word & 0x3F, 0x3F);
#endif
  Extended third = Extended(1.0) / 3.0;
  EXPECT_NE(RoundToDouble(third), third);  // more bits than a double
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
