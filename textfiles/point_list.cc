#include "textfiles/point_list.h"

#include "runframe/float_faults.h"
#include "runframe/run_frame.h"

void ReadPointList(TextStream& stream, const char* name, PointList& points, int32_t capacity) {
  points = PointList{};
  OpenInput(stream, name);
  IoCheck();
  points.count = ReadIntegerToken(stream);
  SkipToNextLine(stream);
  IoCheck();
  if (points.count > capacity) ErrorStopAtCaller(kRangeError);
  // Each coordinate is stored before the next token is read, so an
  // overflow stops the run at the coordinate that caused it.
  for (int32_t i = 1; i <= points.count; ++i) {
    points.x[i] = StoreDouble(ReadRealToken(stream));
    points.y[i] = StoreDouble(ReadRealToken(stream));
    SkipToNextLine(stream);
    IoCheck();
  }
  CloseStream(stream);
  IoCheck();
}
