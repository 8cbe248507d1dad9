// The one input format: a count line, then one line per point with its x
// and y coordinate.
#pragma once

#include <cstdint>

#include "textfiles/text_stream.h"

constexpr int32_t kPointCapacity = 100;

// Point i (1-based, in input order) is x[i], y[i]; slot 0 is never used,
// and slots not read hold +0.0.
struct PointList {
  int32_t count;  // as read; may be 0 or negative
  double x[kPointCapacity + 1];
  double y[kPointCapacity + 1];
};

// Reads name into points through the closed stream, with a check after
// the open, the count line, each point line and the close; the stream is
// closed again afterwards. A count above capacity stops the run with the
// range error 201 before any point line is read.
void ReadPointList(TextStream& stream, const char* name, PointList& points,
                   int32_t capacity = kPointCapacity);
