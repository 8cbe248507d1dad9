// The three programs as the tests know them: where this build put each,
// where a build directory keeps it, its files and how it reports.
#pragma once

#include <ostream>

struct Program {
  const char* name;
  const char* path;       // this build's program
  const char* buildPath;  // its path under any build directory
  const char* input;
  const char* result;
  bool windowed;  // reports in a box, or on standard error without a display
  bool hull;      // the hull solver, not the convexity test
};

inline void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

// clang-format off
inline const Program kPrograms[] = {
    {"pelvane2", PELVANE2_PATH, "/convexity/pelvane2", "input1.txt", "output1.txt", false, false},
    {"tarvel",   TARVEL_PATH,   "/hull/tarvel",        "input2.txt", "output2.txt", false, true},
    {"tarvelw",  TARVELW_PATH,  "/hull/tarvelw",       "input.txt",  "output.txt",  true,  true},
};
// clang-format on
