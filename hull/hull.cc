#include "hull/hull.h"

#include "datafiles/datafiles.h"

namespace {

// Field width and decimals of each coordinate in the result.
constexpr int32_t kCoordinateWidth = 2;
constexpr int32_t kCoordinateDecimals = 2;

// The least x; of several, the first in input order. y plays no part.
void FindStart(GiftWrap& wrap) {
  const PointList& p = wrap.points;
  wrap.current = 1;
  wrap.minX = p.x[1];
  for (int32_t i = 2; i <= p.count; ++i) {
    if (p.x[i] < wrap.minX) {
      wrap.minX = p.x[i];
      wrap.current = i;
    }
  }
}

// The side value of point j: the cross product of (candidate - current)
// and (j - current), formed wholly in extended precision from the stored
// doubles; negative when j lies strictly right of the line.
inline Extended SideValue(const PointList& p, Extended cx, Extended cy, Extended ix, Extended iy,
                          int32_t j) {
  return (ix - cx) * (p.y[j] - iy) - (p.x[j] - ix) * (iy - cy);
}

// Every point strictly right of the line from the current point through
// the candidate is counted. Infinities make a side value undefined, which
// stops the run before any comparison.
int32_t CountRightOf(GiftWrap& wrap, int32_t candidate) {
  const PointList& p = wrap.points;
  const Extended cx = p.x[wrap.current], cy = p.y[wrap.current];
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

// The finite case's test and passing over, on the wrap's own state.
int32_t SearchRightOf(GiftWrap& wrap, int32_t candidate) {
  return AnyRightOf(wrap.points, wrap.current, wrap.search, candidate);
}

bool SearchPassesOver(GiftWrap& wrap, int32_t run) {
  return RunHoldsNoAcceptance(wrap.points, wrap.current, wrap.search, run);
}

// The plain pass looks at every candidate.
bool NoRunPassedOver(GiftWrap&, int32_t) { return false; }

bool AllCoordinatesFinite(const PointList& p) {
  for (int32_t i = 1; i <= p.count; ++i)
    if (!__builtin_isfinite(p.x[i]) || !__builtin_isfinite(p.y[i])) return false;
  return true;
}

void AppendToHull(GiftWrap& wrap, int32_t i) {
  ++wrap.hullSize;
  wrap.hullPosition[i] = wrap.hullSize;
  wrap.hullOrder[wrap.hullSize] = i;
  ++wrap.search.runOnHull[RunOf(i)];
}

void WithdrawFromHull(GiftWrap& wrap, int32_t i) {
  wrap.hullPosition[i] = 0;
  --wrap.hullSize;
  --wrap.search.runOnHull[RunOf(i)];
}

// Candidates accepted in a pass become current at once, so later
// candidates of the same pass are tested against them.
template <int32_t (*RightOf)(GiftWrap&, int32_t), bool (*HoldsNoAcceptance)(GiftWrap&, int32_t)>
void RunPass(GiftWrap& wrap) {
  wrap.acceptedInPass = false;
  for (int32_t i = 1; i <= wrap.points.count; ++i) {
    if ((i - 1) % kPointGroupSize == 0 && HoldsNoAcceptance(wrap, RunOf(i))) {
      i += kPointGroupSize - 1;
      continue;
    }
    if (wrap.hullPosition[i] != 0) continue;
    AppendToHull(wrap, i);
    wrap.rightCount = RightOf(wrap, i);
    if (wrap.rightCount == 0) {
      wrap.current = i;
      wrap.acceptedInPass = true;
    } else {
      WithdrawFromHull(wrap, i);
    }
  }
}

template <int32_t (*RightOf)(GiftWrap&, int32_t), bool (*HoldsNoAcceptance)(GiftWrap&, int32_t)>
void WrapFromTheStart(GiftWrap& wrap) {
  FindStart(wrap);
  wrap.hullSize = 0;
  for (int32_t& onHull : wrap.search.runOnHull) onHull = 0;
  AppendToHull(wrap, wrap.current);
  wrap.acceptedInPass = true;
  while (wrap.acceptedInPass) RunPass<RightOf, HoldsNoAcceptance>(wrap);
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

TextStream stream;
GiftWrap solver;

}  // namespace

void FindHull(GiftWrap& wrap) {
  if (AllCoordinatesFinite(wrap.points)) {
    PrepareSearchAids(wrap.points, wrap.search);
    WrapFromTheStart<SearchRightOf, SearchPassesOver>(wrap);
  } else {
    WrapFromTheStart<CountRightOf, NoRunPassedOver>(wrap);
  }
}

void FindHullCountingEverySide(GiftWrap& wrap) {
  WrapFromTheStart<CountRightOf, NoRunPassedOver>(wrap);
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
