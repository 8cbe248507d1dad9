// Cases that hold for every program, and how a program's report is read:
// kept apart from any one test file so that each way of running the
// programs can go through the same tables.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/program_harness.h"
#include "tests/programs.h"

// No display: the windowed build's report falls back to standard error.
inline const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin"};

// The windowed build's report without a display: "Error: ", the text of
// the console report, a line feed.
inline bool IsFallbackReport(const std::string& error, int number) {
  return error.size() == 37 && error.compare(0, 7, "Error: ") == 0 && error.back() == '\n' &&
         IsConsoleReport(error.substr(7, 29) + std::string("\0\r\n", 3), number);
}

inline void ExpectReport(const Program& program, const ProgramOutcome& outcome, int number) {
  EXPECT_EQ(outcome.exitStatus, number);
  if (program.windowed) {
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_TRUE(IsFallbackReport(outcome.standardError, number)) << outcome.standardError;
  } else {
    EXPECT_TRUE(IsConsoleReport(outcome.standardOutput, number)) << outcome.standardOutput;
    EXPECT_EQ(outcome.standardError, "");
  }
}

// The descriptor a program's report goes to without a display.
inline int ReportDescriptor(const Program& program) { return program.windowed ? 2 : 1; }

// How a stop's files are laid out before the run.
enum class Setup {
  kInputText,         // the input holds the stop's text; none: no input file
  kInputDirectory,    // the input's name is a directory
  kInputLocked,       // a writer holds the input with an exclusive lock
  kResultDirectory,   // the result's name is a directory
  kResultLocked,      // another run holds the old result with an exclusive lock
  kResultFullDevice,  // the result's name is a full device (Sandbox::MakeFullDevice)
};

struct Stop {
  const char* name;
  const char* input;  // nullptr: no input file
  int convexityNumber;
  int hullNumber;  // 0: the hull is found, no stop
  Setup setup = Setup::kInputText;
};

inline const Stop kStops[] = {
    {"MissingInput", nullptr, ENOENT, ENOENT},
    {"InputIsADirectory", nullptr, EISDIR, EISDIR, Setup::kInputDirectory},
    {"InputBeingWritten", "0\n", EWOULDBLOCK, EWOULDBLOCK, Setup::kInputLocked},
    {"CountWithPoint", "3.0\n", 106, 106},
    {"CountWithExponent", "3e0\n", 106, 106},
    {"CountOutOfRange", "2147483648\n", 106, 106},
    {"CommaInPoint", "1\n1.5,2.5\n", 106, 106},
    {"MalformedY", "1\n1 1e\n", 106, 106},
    {"WordForCoordinate", "2\n1 1\n2 two\n", 106, 106},
    {"CountAboveCapacity", "101\n", 201, 201},
    {"CoordinateBeyondDouble", "1\n0 -1e309\n", 205, 205},
    {"ScalingBeyondExtended", "1\n1e5000 0\n", 205, 205},
    {"TurnBeyondDouble", "3\n0 0\n1e200 0\n1e200 1e200\n", 205, 0},
    {"EdgeBeyondDouble", "2\n-1e308 0\n1e308 0\n", 205, 0},
    {"InfiniteCoordinate", "3\n0 0\n1 1\n-1e5120 5\n", 207, 207},
    {"InfiniteAmongTwo", "2\n0 0\n1 1e5120\n", 207, 207},
    {"InfiniteSingleVertex", "1\n1e5120 0\n", 207, 0},
    {"ResultIsADirectory", "0\n", EISDIR, EISDIR, Setup::kResultDirectory},
    {"ResultHeldByAnotherRun", "1\n1 1\n", EWOULDBLOCK, EWOULDBLOCK, Setup::kResultLocked},
    {"ResultOnAFullDevice", "1\n1 1\n", ENOSPC, ENOSPC, Setup::kResultFullDevice},
};

struct ProgramStop {
  Program program;
  Stop stop;
  int number;
};

inline void PrintTo(const ProgramStop& c, std::ostream* os) {
  *os << c.program.name << " " << c.stop.name;
}

inline std::vector<ProgramStop> EveryProgramStop() {
  std::vector<ProgramStop> cases;
  for (const Program& program : kPrograms)
    for (const Stop& stop : kStops) {
      const int number = program.hull ? stop.hullNumber : stop.convexityNumber;
      if (number != 0) cases.push_back({program, stop, number});
    }
  return cases;
}

// The most points a program holds: the convexity test keeps a slot for
// the closing copy of the first vertex.
inline int Capacity(const Program& program) { return program.hull ? 100 : 99; }

struct HullCase {
  const char* name;
  const char* input;  // the point list
  const char* lines;  // the result lines, each ending in CR LF
};

inline void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }

inline const HullCase kHullCases[] = {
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
