// The typed calls against the in-process run on the same points: the
// build comparison's seeded inputs, read as the programs read them, then
// printed with 17 significant digits (which must read back to the same
// doubles) and run through run(); its stop or result must be what the
// typed calls give on the doubles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/pointlists_cxx.h"
#include "runframe/run_frame.h"
#include "tests/varied_inputs.h"
#include "textfiles/fixed_text.h"
#include "textfiles/point_list.h"
#include "textfiles/text_stream.h"

namespace {

struct ReadStopped {
  int32_t number;
};

[[noreturn]] void ThrowReadStopped(int32_t number, uint32_t) { throw ReadStopped{number}; }

// The points of text as the programs read them, or nothing when reading
// stops.
std::optional<PointList> ReadAsTheProgramsDo(const std::string& text) {
  char path[] = "/tmp/pointlists-agreement-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write a temporary file");
  close(fd);
  static TextStream stream;
  PointList points{};
  std::optional<PointList> read;
  errorStopHook = ThrowReadStopped;
  pendingIoError = 0;
  try {
    ReadPointList(stream, path, points);
    read = points;
  } catch (const ReadStopped&) {
  }
  errorStopHook = nullptr;
  unlink(path);
  return read;
}

std::string SeventeenDigits(double value) {
  if (std::isinf(value)) return value > 0 ? "1e5120" : "-1e5120";  // beyond the extended range
  char text[40];
  snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string ListText(const PointList& points) {
  std::string text = std::to_string(points.count) + "\n";
  for (int32_t i = 1; i <= points.count; ++i)
    text += SeventeenDigits(points.x[i]) + " " + SeventeenDigits(points.y[i]) + "\n";
  return text;
}

bool SameDoubles(const PointList& a, const PointList& b) {
  return a.count == b.count && memcmp(a.x, b.x, sizeof a.x) == 0 &&
         memcmp(a.y, b.y, sizeof a.y) == 0;
}

// The line tarvel writes for one point.
std::string HullLine(double x, double y) {
  return std::string(FormatFixed(x, 2, 2).View()) + " " + std::string(FormatFixed(y, 2, 2).View()) +
         "\r\n";
}

TEST(TypedCallsAgreeWithRun, OnTheSeededInputsPrintedWith17Digits) {
  InitFloatingPoint();  // FormatFixed computes as a run does
  VariedInputs inputs(20261222);
  int compared = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string seeded = inputs.Next();
    const std::optional<PointList> read = ReadAsTheProgramsDo(seeded);
    if (!read || read->count < 1) continue;  // no list of doubles to hand over
    const std::string text = ListText(*read);
    const std::optional<PointList> readBack = ReadAsTheProgramsDo(text);
    ASSERT_TRUE(readBack && SameDoubles(*read, *readBack)) << text;

    const std::span<const double> x(read->x + 1, static_cast<size_t>(read->count));
    const std::span<const double> y(read->y + 1, static_cast<size_t>(read->count));
    const pointlists::HullResult hull = pointlists::ConvexHull(x, y);
    const auto tarvel = pointlists::Run(pointlists::Program::kTarvel, {{"input2.txt", {text}}});
    ASSERT_EQ(tarvel.exitStatus, hull.stop) << text;
    if (hull.stop == 0) {
      std::string lines;
      for (int32_t p : hull.points)
        lines += HullLine(x[static_cast<size_t>(p)], y[static_cast<size_t>(p)]);
      ASSERT_EQ(tarvel.files.at("output2.txt").bytes, lines) << text;
    }

    const pointlists::ConvexityResult verdict = pointlists::IsConvex(x, y);
    const auto pelvane2 = pointlists::Run(pointlists::Program::kPelvane2, {{"input1.txt", {text}}});
    ASSERT_EQ(pelvane2.exitStatus, verdict.stop) << text;
    if (verdict.stop == 0) {
      ASSERT_EQ(pelvane2.files.at("output1.txt").bytes, verdict.convex ? "yes\r\n" : "no\r\n")
          << text;
    }
    ++compared;
  }
  EXPECT_GT(compared, 300);  // most seeded inputs read to a list
}

}  // namespace
