// A point list read statement by statement as ReadPointList reads it,
// through the same token reads over the same stream, keeping where each
// token lay: what the check reports and the picture's caption names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A token as a read took it. Offsets count the bytes delivered. A read
// that stopped before it returned leaves start where the read began.
struct WalkedToken {
  int64_t start = 0;
  int length = 0;         // 0: end of input came first, so it reads as 0
  bool rejected = false;  // not a number of its kind: 106 is recorded
};

struct WalkedPoint {
  WalkedToken x, y;
  double xValue = 0, yValue = 0;
  int stored = 0;                      // coordinates stored: fewer than 2 when a stop came first
  int64_t skipStart = 0, skipEnd = 0;  // the rest of y's line
};

enum class StopPlace { kNone, kOpen, kCountLine, kCapacity, kPointLine, kClose };

struct ListWalk {
  std::string bytes;  // every byte delivered, through the end of input
  bool endedByCtrlZ = false;
  bool readMetEnd = false;  // a read of the list itself met the end of input
  WalkedToken countToken;
  int32_t count = 0;
  int64_t countSkipStart = 0, countSkipEnd = 0;
  // The point lines begun, in order; the last one is partial after a stop.
  std::vector<WalkedPoint> points;
  int64_t listEnd = 0;  // where the list's last statement left the input
  int32_t stop = 0;     // the error number the read stops with, 0 if none
  StopPlace stopPlace = StopPlace::kNone;
  int64_t stopOffset = 0;  // the input position at the stop
};

// Reads name as ReadPointList does with this capacity, stops included;
// the stops are caught, and the rest of the input is taken afterwards for
// the bytes. The error-stop hook is set while it runs.
ListWalk WalkPointList(const char* name, int32_t capacity);

// Points read as 0 0 because the input ended before them, in words: one
// note per run of such points, and one for a point whose y alone is
// missing.
std::vector<std::string> MissingPointNotes(const ListWalk& walk);
