// pointplot --check: what a program will see in a point list, one line
// FILE:LINE:COLUMN: message per finding, as compilers write them.
#pragma once

#include <cstdint>

struct CheckedProgram {
  const char* name;
  const char* inputName;  // the file it reads
  int32_t capacity;       // the most points it holds
  bool writesCoordinates;
  bool readsAPolygon;
};

// The program named name, or nullptr.
const CheckedProgram* ProgramNamed(const char* name);
// The program whose fixed input name path ends in, or nullptr.
const CheckedProgram* ProgramReading(const char* path);

// Writes the findings on path to standard output; returns the error
// number the program would stop with, 0 when it would run through.
int32_t CheckPointList(const char* path, const CheckedProgram& program);
