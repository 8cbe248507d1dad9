// Figures of the library, printed, never judged:
//   library_figures run TREE       run() of tarvel on every TREE/*/input2.txt
//   library_figures hulls          the batch hull against GEOS and CGAL
//   library_figures threads        the batch hull on 1, 2, 4 and 8 threads
//   library_figures calls          the cost of one call: a 3-point hull, a
//                                  one-list batch, run() of tarvel on 60 points
// Per-core figures are meant to be taken under taskset on one core
// (bench/library_figures.sh does). GEOS and CGAL are optional: a peer
// that was not found at build time is left out, saying so.
#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "library/pointlists.h"

#if POINTLISTS_BENCH_GEOS
#include <geos_c.h>
#endif
#if POINTLISTS_BENCH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#endif

namespace {

constexpr double kMinimumSeconds = 0.5;
// The peers and the one-thread rows get 20000 lists a call; Threads makes ten times as many.
constexpr size_t kListsPerBatch = 20000;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Repeats work (which handles `items` items a call) for at least
// kMinimumSeconds; items a second.
double Rate(size_t items, const std::function<void()>& work) {
  // This call happens before the clock starts, so it never enters the figure. Work passed in must
  // therefore bear being repeated, with the same outcome each time.
  work();  // warm the caches and the allocator
  size_t calls = 0;
  const double start = Now();
  double elapsed = 0;
  // The time is checked only between whole calls, so at least one is timed and elapsed is no less
  // than kMinimumSeconds at the division. With 20000 items and three calls ending at 0.6 s, the
  // rate is 60000 / 0.6 = 100000 a second.
  do {
    work();
    ++calls;
    elapsed = Now() - start;
  } while (elapsed < kMinimumSeconds);
  return static_cast<double>(items * calls) / elapsed;
}

// ---- Lists of points in the ragged layout -------------------------------

struct Lists {
  std::vector<double> xy;
  // Offsets count points, not doubles: list k holds points offsets[k] up to but not including
  // offsets[k + 1], and point p has its x at xy[2 * p] and its y right after. The leading 0 keeps
  // Count from wrapping below zero when there are no lists.
  std::vector<int64_t> offsets{0};
  size_t Count() const { return offsets.size() - 1; }
};

// The seed is fixed by the caller, so repeated runs of one build time the same points. Two lists
// of three points give 12 doubles and the offsets 0, 3, 6.
Lists Scattered(size_t lists, size_t points, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
  Lists result;
  for (size_t list = 0; list < lists; ++list) {
    for (size_t i = 0; i < 2 * points; ++i) result.xy.push_back(coordinate(random));
    result.offsets.push_back(result.offsets.back() + static_cast<int64_t>(points));
  }
  return result;
}

// Every point on the hull, listed clockwise: the gift wrap's longest walk.
Lists ClockwiseCircles(size_t lists, size_t points) {
  Lists result;
  for (size_t list = 0; list < lists; ++list) {
    // Each list is rotated by a further thousandth of a radian, so neighbouring lists differ in
    // their coordinates; the pattern starts again after 1000 lists.
    const double turn = 0.001 * static_cast<double>(list % 1000);
    for (size_t i = 0; i < points; ++i) {
      const double angle = turn - 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(points);
      result.xy.push_back(100.0 * std::cos(angle));
      result.xy.push_back(100.0 * std::sin(angle));
    }
    result.offsets.push_back(result.offsets.back() + static_cast<int64_t>(points));
  }
  return result;
}

// ---- The library and its peers -----------------------------------------

struct HullRun {
  double listsPerSecond = 0;
  double meanHullSize = 0;
};

HullRun PointlistsHulls(const Lists& lists, unsigned threads) {
  std::vector<int32_t> statuses(lists.Count());
  // Room for one index per point, enough even when every point is on its hull, as in the circles.
  // The buffers are allocated here, outside the timed work.
  std::vector<int32_t> hulls(lists.xy.size() / 2);
  std::vector<int64_t> hullOffsets(lists.Count() + 1);
  HullRun run;
  run.listsPerSecond = Rate(lists.Count(), [&] {
    if (pointlists_convex_hulls(lists.xy.data(), lists.offsets.data(), lists.Count(), threads,
                                statuses.data(), hulls.data(), hullOffsets.data()) != 0)
      std::fprintf(stderr, "pointlists_convex_hulls failed\n");
  });
  // The last offset is the total over all hulls of one batch. Each repeat overwrites it, so the
  // mean doesn't grow with the number of calls: 240000 over 20000 lists is 12.0.
  run.meanHullSize = static_cast<double>(hullOffsets.back()) / static_cast<double>(lists.Count());
  return run;
}

#if POINTLISTS_BENCH_GEOS
// The points handed over as one coordinate sequence, copied from the
// interleaved buffer: GEOS's cheapest way in.
HullRun GeosHulls(const Lists& lists) {
  // One context serves every call, so setting it up and finishing it stay outside the timing.
  GEOSContextHandle_t context = GEOS_init_r();
  size_t hullPoints = 0;
  HullRun run;
  run.listsPerSecond = Rate(lists.Count(), [&] {
    // Rate calls this many times; without the reset the mean would be multiplied by the number of
    // calls.
    hullPoints = 0;
    for (size_t list = 0; list < lists.Count(); ++list) {
      const int64_t first = lists.offsets[list];
      const auto count = static_cast<unsigned>(lists.offsets[list + 1] - first);
      // The offset is doubled because it counts points while the buffer holds doubles. The two
      // zeros say that there are no Z and no M values between the pairs.
      GEOSCoordSequence* sequence =
          GEOSCoordSeq_copyFromBuffer_r(context, &lists.xy[2 * first], count, 0, 0);
      // The line string takes ownership of the sequence, so only the line and the hull are
      // destroyed below. Its hull is the hull of its points, whatever order they are joined in.
      GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence);
      GEOSGeometry* hull = GEOSConvexHull_r(context, line);
      // A polygon's ring repeats its first point.
      hullPoints += static_cast<size_t>(GEOSGetNumCoordinates_r(context, hull) - 1);
      GEOSGeom_destroy_r(context, hull);
      GEOSGeom_destroy_r(context, line);
    }
  });
  GEOS_finish_r(context);
  run.meanHullSize = static_cast<double>(hullPoints) / static_cast<double>(lists.Count());
  return run;
}
#endif

#if POINTLISTS_BENCH_CGAL
HullRun CgalHulls(const Lists& lists) {
  using Point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_2;
  // Both vectors outlive the lists, and clear() keeps their capacity, so growing them falls mostly
  // in the untimed first call. Copying the points into CGAL's type is timed, as is the copy into
  // GEOS.
  std::vector<Point> points;
  std::vector<Point> hull;
  size_t hullPoints = 0;
  HullRun run;
  run.listsPerSecond = Rate(lists.Count(), [&] {
    hullPoints = 0;
    for (size_t list = 0; list < lists.Count(); ++list) {
      points.clear();
      hull.clear();
      for (int64_t i = lists.offsets[list]; i < lists.offsets[list + 1]; ++i)
        points.emplace_back(lists.xy[2 * i], lists.xy[2 * i + 1]);
      CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
      // CGAL doesn't repeat the first vertex at the end, so nothing is subtracted here as it is
      // for GEOS.
      hullPoints += hull.size();
    }
  });
  run.meanHullSize = static_cast<double>(hullPoints) / static_cast<double>(lists.Count());
  return run;
}
#endif

// `ours` is this library's rate on the same lists. The last column divides it by the row's own
// rate, so above 1 this library is the faster: 300000 against 100000 prints 3.00.
void PrintHullRow(const char* shape, size_t points, const char* library, const HullRun& run,
                  double ours) {
  std::printf("%-16s %4zu  %-10s %12.0f %10.1f %9.2f\n", shape, points, library, run.listsPerSecond,
              run.meanHullSize, ours / run.listsPerSecond);
}

int Hulls() {
  std::printf("%-16s %4s  %-10s %12s %10s %9s\n", "lists", "n", "library", "lists/s", "hull size",
              "ours/it");
  for (const size_t points : {10, 60, 100}) {
    for (const bool circle : {false, true}) {
      const char* shape = circle ? "clockwise circle" : "scattered";
      const Lists lists =
          circle ? ClockwiseCircles(kListsPerBatch, points) : Scattered(kListsPerBatch, points, 1);
      // One thread, since the peers' loops run in the calling thread alone. It is timed first
      // because every row of this shape needs its rate.
      const HullRun ours = PointlistsHulls(lists, 1);
      PrintHullRow(shape, points, "pointlists", ours, ours.listsPerSecond);
#if POINTLISTS_BENCH_GEOS
      PrintHullRow(shape, points, "GEOS", GeosHulls(lists), ours.listsPerSecond);
#endif
#if POINTLISTS_BENCH_CGAL
      PrintHullRow(shape, points, "CGAL", CgalHulls(lists), ours.listsPerSecond);
#endif
    }
  }
#if !POINTLISTS_BENCH_GEOS
  std::printf("GEOS: not found at build time (libgeos-dev), left out\n");
#endif
#if !POINTLISTS_BENCH_CGAL
  std::printf("CGAL: not found at build time (libcgal-dev, libgmp-dev, libmpfr-dev), left out\n");
#endif
  return 0;
}

int Threads() {
  cpu_set_t allowed;
  // This asks for the cores this process may use, not those of the machine: under taskset on one
  // core it gives 1, and little speed-up can then be expected.
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::printf("cores allowed: %d\n%7s %12s %8s %10s\n", CPU_COUNT(&allowed), "threads", "lists/s",
              "speed-up", "of N");
  // 200000 lists of 60 points, 24 million doubles, made once and shared by all the timings.
  const Lists lists = Scattered(10 * kListsPerBatch, 60, 2);
  // One thread timed before the others and after them, and the faster
  // taken, so that a slow moment of the machine does not flatter them.
  const double before = PointlistsHulls(lists, 1).listsPerSecond;
  // The 0 holds the place of the one-thread rate, known only after the second timing of it. A
  // braced list is evaluated from left to right, so 2, 4 and 8 threads are timed in that order.
  double rates[4] = {0, PointlistsHulls(lists, 2).listsPerSecond,
                     PointlistsHulls(lists, 4).listsPerSecond,
                     PointlistsHulls(lists, 8).listsPerSecond};
  const double one = std::max(before, PointlistsHulls(lists, 1).listsPerSecond);
  rates[0] = one;
  // Must stay in the order of `rates`. With 100000 lists/s on one thread and 320000 on four, the
  // row shows a speed-up of 3.20 and 0.80N.
  const unsigned counts[4] = {1, 2, 4, 8};
  for (int k = 0; k < 4; ++k)
    std::printf("%7u %12.0f %8.2f %9.2fN\n", counts[k], rates[k], rates[k] / one,
                rates[k] / one / counts[k]);
  return 0;
}

// ---- The cost of one call ------------------------------------------------

int Calls() {
  const double triangle[] = {0, 0, 1, 0, 0, 1};
  int32_t hull[3];
  size_t count = 0;
  // With one item a call the rate is calls a second, so 1e6 over it is microseconds a call:
  // 2000000 a second prints 0.500. Rate's reading of the clock after each call is included.
  const double hullRate = Rate(1, [&] {
    if (pointlists_convex_hull_interleaved(triangle, 3, hull, &count) != 0) std::abort();
  });
  std::printf("hull of 3 points: %.3f us a call\n", 1e6 / hullRate);
  const int64_t offsets[] = {0, 3};
  int32_t status = 0;
  int64_t hullOffsets[2];
  // Both passes do the same one-list work, so the two figures differ only by what the thread
  // argument brings with it.
  for (unsigned threads : {1u, 0u}) {
    const double batchRate = Rate(1, [&] {
      if (pointlists_convex_hulls(triangle, offsets, 1, threads, &status, hull, hullOffsets) != 0)
        std::abort();
    });
    std::printf("one-list batch, threads=%u: %.3f us a call\n", threads, 1e6 / batchRate);
  }
  // A fixed seed gives the same text each time: the count on the first line, then a pair of whole
  // numbers from -1000 to 999 on each line. The cast to int comes before the subtraction, which
  // would wrap in unsigned arithmetic.
  std::mt19937_64 random(60);
  std::string input = "60\n";
  for (int i = 0; i < 60; ++i)
    input += std::to_string(static_cast<int>(random() % 2000) - 1000) + " " +
             std::to_string(static_cast<int>(random() % 2000) - 1000) + "\n";
  // The struct points into `input` without owning it, so the string must stay alive and unchanged
  // through all the runs.
  const pointlists_file file{sizeof file, "input2.txt",
                             reinterpret_cast<const unsigned char*>(input.data()), input.size(), 0};
  // Freeing the result is part of the timed call, and keeps memory from piling up over the
  // repeats.
  const double runRate = Rate(1, [&] {
    pointlists_run_result* result = nullptr;
    if (pointlists_run(POINTLISTS_TARVEL, &file, 1, nullptr, &result) != 0) std::abort();
    pointlists_free_result(result);
  });
  std::printf("run() of tarvel on 60 points: %.3f us a call\n", 1e6 / runRate);
  return 0;
}

// ---- run() on the many-inputs tree ---------------------------------------

std::vector<std::string> ReadInputs(const std::string& tree) {
  std::vector<std::string> inputs;
  DIR* directory = opendir(tree.c_str());
  // A directory that can't be opened gives an empty list, which Runs reports just like a tree
  // without inputs.
  if (directory == nullptr) return inputs;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream file(tree + "/" + entry->d_name + "/input2.txt", std::ios::binary);
    // Entries without an input2.txt, plain files among them, are passed over.
    if (!file) continue;
    std::ostringstream bytes;
    // The whole file goes into memory, so no disk reading is timed later. An empty file is kept as
    // an empty input.
    bytes << file.rdbuf();
    inputs.push_back(bytes.str());
  }
  closedir(directory);
  return inputs;
}

int Runs(const std::string& tree) {
  const std::vector<std::string> inputs = ReadInputs(tree);
  // Without this, a rate of 0 would be printed with an infinite time a run.
  if (inputs.empty()) {
    std::fprintf(stderr, "no %s/*/input2.txt\n", tree.c_str());
    return 1;
  }
  // Counts over the warm-up and every repeat, so it is no number of inputs; only whether it is
  // zero is printed.
  size_t stops = 0;
  const double rate = Rate(inputs.size(), [&] {
    for (const std::string& input : inputs) {
      const pointlists_file file{sizeof file, "input2.txt",
                                 reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                                 0};
      pointlists_run_result* result = nullptr;
      // The order matters: exit_status is read only once the call has returned 0.
      if (pointlists_run(POINTLISTS_TARVEL, &file, 1, nullptr, &result) != 0 ||
          result->exit_status != 0)
        ++stops;
      pointlists_free_result(result);
    }
  });
  std::printf("run() of tarvel: %zu inputs, %.0f runs/s, %.2f us a run%s\n", inputs.size(), rate,
              1e6 / rate, stops != 0 ? " (some runs stopped)" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  // The argument count is checked along with the word, so `hulls` with an extra argument, or `run`
  // without a tree, ends at the usage line with status 2. Status 1 is left for a tree without
  // inputs.
  if (what == "hulls" && argc == 2) return Hulls();
  if (what == "threads" && argc == 2) return Threads();
  if (what == "calls" && argc == 2) return Calls();
  if (what == "run" && argc == 3) return Runs(argv[2]);
  std::fprintf(stderr, "usage: library_figures hulls | threads | calls | run TREE\n");
  return 2;
}
