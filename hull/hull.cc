#include "hull/hull.h"

#include <cmath>

#include "arithmetic/extended.h"
#include "hull/certain_hull.h"
#include "hull/right_search.h"
#include "runframe/float_faults.h"
#include "runframe/run_frame.h"
#include "textfiles/fixed_text.h"
#include "textfiles/point_list.h"
#include "textfiles/text_stream.h"

namespace {

// Field width and decimals of each coordinate in the result.
constexpr int32_t kCoordinateWidth = 2;
constexpr int32_t kCoordinateDecimals = 2;

void FindStart(GiftWrap& wrap) {
  wrap.current = StartOfWrap(wrap.points);
  wrap.minX = wrap.points.x[wrap.current];
}

// The side value of point j: the cross product of (candidate - current)
// and (j - current), formed wholly in extended precision from the stored
// doubles; negative when j lies strictly right of the line.
inline Extended SideValue(const PointList& p, Extended cx, Extended cy, Extended ix, Extended iy,
                          int32_t j) {
  return (ix - cx) * (p.y[j] - iy) - (p.x[j] - ix) * (iy - cy);
}

// The candidate test as stated: every point strictly right of the line
// from the current point through the candidate is counted. Infinities make
// a side value undefined, which stops the run before any comparison.
class CountingTest {
 public:
  explicit CountingTest(const PointList& points) : points_(points) {}

  bool Accepts(int32_t current, int32_t candidate) const {
    const int32_t rightCount = CountRightOf(current, candidate);
    return rightCount == 0;
  }
  int32_t FirstCandidateThatMayPass(int32_t, int32_t from) const { return from; }
  void NoteAccepted(int32_t) const {}

 private:
  int32_t CountRightOf(int32_t current, int32_t candidate) const {
    const PointList& p = points_;
    const Extended cx = p.x[current], cy = p.y[current];
    const Extended ix = p.x[candidate], iy = p.y[candidate];
    int32_t count = 0;
    for (int32_t j = 1; j <= p.count; ++j) {
      Extended side = SideValue(p, cx, cy, ix, iy, j);
      if (IsNotANumber(side)) [[unlikely]]
        CheckValid(side);
      if (side < 0.0) ++count;
    }
    return count;
  }

  const PointList& points_;
};

bool AllCoordinatesFinite(const PointList& p) {
  for (int32_t i = 1; i <= p.count; ++i)
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.y[i])) return false;
  return true;
}

void AppendToHull(GiftWrap& wrap, int32_t i) {
  ++wrap.hullSize;
  wrap.hullPosition[i] = wrap.hullSize;
  wrap.hullOrder[wrap.hullSize] = i;
}

void WithdrawFromHull(GiftWrap& wrap, int32_t i) {
  wrap.hullPosition[i] = 0;
  --wrap.hullSize;
}

// Candidates accepted in a pass become current at once, so later
// candidates of the same pass are tested against them. The test may pass
// over candidates it is sure to refuse; the tentative append and withdraw
// of the others are as stated.
template <class CandidateTest>
void RunPass(GiftWrap& wrap, CandidateTest& test) {
  wrap.acceptedInPass = false;
  const int32_t n = wrap.points.count;
  for (int32_t i = test.FirstCandidateThatMayPass(wrap.current, 1); i <= n;
       i = test.FirstCandidateThatMayPass(wrap.current, i + 1)) {
    if (wrap.hullPosition[i] != 0) continue;
    AppendToHull(wrap, i);
    if (test.Accepts(wrap.current, i)) {
      wrap.current = i;
      wrap.acceptedInPass = true;
      test.NoteAccepted(i);
    } else {
      WithdrawFromHull(wrap, i);
    }
  }
}

template <class CandidateTest>
void WrapFromTheStart(GiftWrap& wrap, CandidateTest& test) {
  FindStart(wrap);
  wrap.hullSize = 0;
  AppendToHull(wrap, wrap.current);
  test.NoteAccepted(wrap.current);
  wrap.acceptedInPass = true;
  while (wrap.acceptedInPass) RunPass(wrap, test);
}

void WriteHullLines(TextStream& stream, const GiftWrap& wrap) {
  for (int32_t t = 1; t <= wrap.hullSize; ++t) {
    int32_t p = wrap.hullOrder[t];
    WriteFixed(stream, wrap.points.x[p], kCoordinateWidth, kCoordinateDecimals);
    PutChar(stream, ' ');
    WriteFixed(stream, wrap.points.y[p], kCoordinateWidth, kCoordinateDecimals);
    PutLineEnd(stream);
    IoCheck();
  }
}

// One run's stream and arrays per thread, for the library's threads.
constinit thread_local TextStream stream{};
constinit thread_local GiftWrap solver{};

}  // namespace

int32_t StartOfWrap(const PointList& p) {
  int32_t start = 1;
  double least = p.x[1];
  for (int32_t i = 2; i <= p.count; ++i) {
    if (p.x[i] < least) {
      least = p.x[i];
      start = i;
    }
  }
  return start;
}

void FindHull(GiftWrap& wrap) {
  if (!AllCoordinatesFinite(wrap.points)) return FindHullCountingEverySide(wrap);
  if (FindHullBeyondDoubt(wrap)) return;
  RightSearch search;
  search.Prepare(wrap.points);
  WrapFromTheStart(wrap, search);
}

void FindHullCountingEverySide(GiftWrap& wrap) {
  CountingTest test(wrap.points);
  WrapFromTheStart(wrap, test);
}

void ClearHullSolverStorage() {
  stream = TextStream{};
  solver = GiftWrap{};
}

void RunHullSolver(const char* inputName, const char* outputName) {
  ReadPointList(stream, inputName, solver.points);
  FindHull(solver);
  // Created only now, so a failed read leaves an old result untouched.
  CreateOutput(stream, outputName);
  IoCheck();
  WriteHullLines(stream, solver);
  CloseStream(stream);
  IoCheck();
  FinishRun();
}
