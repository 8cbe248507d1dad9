// One file read twice with a single read of it: the calls of the first
// read are recorded as they happen, and the second read is given back
// their results in turn without touching the file. A pipe or a terminal
// yields its bytes once, and a file may change between two opens; this
// way both reads see the same.
#pragma once

#include <cstdint>

#include "pointplot/list_walk.h"

// From here on the file calls are the platform's, and recorded.
void StartRecordingReads();
// From here on each call returns what the recorded one of its kind did.
void StartReplayingReads();
// The platform's calls again; the record is dropped.
void StopRecordingReads();

// The walk of a list, its calls recorded and replaying from then on, for
// ReadPointList to read the same list after it.
ListWalk WalkPointListRecorded(const char* name, int32_t capacity);
