// Random bytes as the input of tarvel and pelvane2 run in-process through
// the library, and the typed calls on the list the programs read from the
// same bytes: the run's stop or result must be the typed call's.
#include <string>

#include "library/pointlists_cxx.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_file.h"
#include "textfiles/fixed_text.h"
#include "textfiles/point_list.h"

namespace {

std::string HullLines(const PointList& points, const std::vector<int32_t>& hull) {
  std::string lines;
  for (int32_t p : hull) {
    lines += FormatFixed(points.x[p + 1], 2, 2).View();
    lines += ' ';
    lines += FormatFixed(points.y[p + 1], 2, 2).View();
    lines += "\r\n";
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallStopHook();
  InitFloatingPoint();
  UseMemoryFile(data, size);
  static TextStream stream;
  static PointList points;
  stream = TextStream{};
  int32_t readStop = 0;
  try {
    ReadPointList(stream, "input", points);
  } catch (const RunStopped& stop) {
    readStop = stop.number;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto tarvel = pointlists::Run(pointlists::Program::kTarvel, {{"input2.txt", {bytes}}});
  const auto pelvane2 = pointlists::Run(pointlists::Program::kPelvane2, {{"input1.txt", {bytes}}});
  if (readStop != 0) {
    FUZZ_CHECK(tarvel.exitStatus == readStop);
    // pelvane2 holds one point fewer, and so may stop at the count first.
    FUZZ_CHECK(pelvane2.exitStatus == readStop || pelvane2.exitStatus == kRangeError);
    return 0;
  }
  if (points.count < 1) {
    FUZZ_CHECK(tarvel.exitStatus == 0 && pelvane2.exitStatus == 0);
    return 0;
  }
  const std::span<const double> x(points.x + 1, static_cast<size_t>(points.count));
  const std::span<const double> y(points.y + 1, static_cast<size_t>(points.count));
  const pointlists::HullResult hull = pointlists::ConvexHull(x, y);
  FUZZ_CHECK(tarvel.exitStatus == hull.stop);
  if (hull.stop == 0)
    FUZZ_CHECK(tarvel.files.at("output2.txt").bytes == HullLines(points, hull.points));
  const pointlists::ConvexityResult verdict = pointlists::IsConvex(x, y);
  FUZZ_CHECK(pelvane2.exitStatus == verdict.stop);
  if (verdict.stop == 0)
    FUZZ_CHECK(pelvane2.files.at("output1.txt").bytes == (verdict.convex ? "yes\r\n" : "no\r\n"));
  return 0;
}
