// pointlists for C++: the calls of pointlists.h with spans in and result
// structs out. Header only, over the C functions, so that the shared
// library's interface stays the C one.
//
// Errors: bad arguments (a NaN, bad offsets, a bad file name or argument,
// mismatched spans) throw pointlists::Error, which carries the
// pointlists_error code and says which argument it was; memory running
// out throws std::bad_alloc. A program stop is no error: it is the stop
// number in the result. Every call is thread-safe (not async-signal-safe:
// see pointlists.h) and leaves the caller's floating-point settings,
// signals, errno and working directory as it found them.
//
// It needs C++20 (std::span): CMake's pointlists::pointlists asks for it.
#pragma once

#if __cplusplus < 202002L
#error "pointlists_cxx.h needs C++20: compile with -std=c++20 (pointlists.h alone is C)"
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pointlists.h"

namespace pointlists {

enum class Program {
  kPelvane2 = POINTLISTS_PELVANE2,
  kTarvel = POINTLISTS_TARVEL,
  kTarvelw = POINTLISTS_TARVELW,
};

class Error : public std::invalid_argument {
 public:
  // what() is the error's text, then the detail (which argument) if any.
  Error(int code, std::string_view detail)
      : std::invalid_argument(Text(code, detail)), code_(code), detail_(detail) {}
  // An error of a C call: its detail is the thread's last.
  explicit Error(int code) : Error(code, pointlists_last_error_detail()) {}
  // One of pointlists_error.
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }

 private:
  static std::string Text(int code, std::string_view detail) {
    std::string text = pointlists_error_text(code);
    if (!detail.empty()) text.append(": ").append(detail);
    return text;
  }
  int code_;
  std::string detail_;
};

// One entry of a working directory: a file's bytes, or an empty directory.
struct Entry {
  std::string bytes;
  bool isDirectory = false;
  friend bool operator==(const Entry&, const Entry&) = default;
};
// The value that makes an empty directory of its name.
inline const Entry kDirectory{{}, true};

// A working directory, by name.
using Directory = std::map<std::string, Entry, std::less<>>;

struct MessageBox {
  std::string caption;  // "Error"
  std::string text;     // the 29-character report, without its zero byte
};

struct RunOptions {
  std::vector<std::string> arguments;  // after the program name
  long long fileSizeLimit = -1;        // bytes, as RLIMIT_FSIZE; negative: none
};

struct RunResult {
  int exitStatus = 0;  // 0, or the error number of the stop
  Directory files;     // the working directory after the run
  std::string standardOutput;
  std::string standardError;
  std::optional<MessageBox> messageBox;  // tarvelw's report, never shown
};

// The program on a working directory of files; see pointlists_run.
// A name or an argument holding a zero byte is refused: as a C string it
// would end there and say something else.
inline RunResult Run(Program program, const Directory& files, const RunOptions& options = {}) {
  std::vector<pointlists_file> entries;
  entries.reserve(files.size());
  for (const auto& [name, entry] : files) {
    if (name.find('\0') != std::string::npos)
      throw Error(POINTLISTS_ERROR_BAD_FILE_NAME, "a file name holds a zero byte");
    entries.push_back({sizeof(pointlists_file), name.c_str(),
                       reinterpret_cast<const unsigned char*>(entry.bytes.data()),
                       entry.bytes.size(), entry.isDirectory ? 1 : 0});
  }
  std::vector<const char*> arguments;
  for (size_t i = 0; i < options.arguments.size(); ++i) {
    if (options.arguments[i].find('\0') != std::string::npos)
      throw Error(POINTLISTS_ERROR_BAD_ARGUMENT,
                  "arguments[" + std::to_string(i) + "] holds a zero byte");
    arguments.push_back(options.arguments[i].c_str());
  }
  const pointlists_run_options cOptions{sizeof cOptions, arguments.data(), arguments.size(),
                                        options.fileSizeLimit};
  pointlists_run_result* raw = nullptr;
  const int code = pointlists_run(static_cast<pointlists_program>(program), entries.data(),
                                  entries.size(), &cOptions, &raw);
  if (code == POINTLISTS_ERROR_NO_MEMORY) throw std::bad_alloc();
  if (code != POINTLISTS_OK) throw Error(code);
  std::unique_ptr<pointlists_run_result, void (*)(pointlists_run_result*)> owned(
      raw, pointlists_free_result);
  auto bytesOf = [](const unsigned char* bytes, size_t size) {
    return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(bytes), size);
  };
  RunResult result;
  result.exitStatus = raw->exit_status;
  for (size_t i = 0; i < raw->file_count; ++i) {
    const pointlists_entry& file = raw->files[i];
    result.files.emplace(file.name, Entry{bytesOf(file.bytes, file.size), file.is_directory != 0});
  }
  result.standardOutput = bytesOf(raw->standard_output, raw->standard_output_size);
  result.standardError = bytesOf(raw->standard_error, raw->standard_error_size);
  if (raw->message_box_shown)
    result.messageBox = MessageBox{raw->message_box_caption, raw->message_box_text};
  return result;
}

// The hull's 0-based point numbers, counter-clockwise from the leftmost,
// or the stop the program makes (then points is empty).
struct HullResult {
  int32_t stop = 0;
  std::vector<int32_t> points;
};

// pelvane2's verdict, or its stop (then convex is false).
struct ConvexityResult {
  int32_t stop = 0;
  bool convex = false;
};

namespace detail {
inline void Check(int code) {
  if (code == POINTLISTS_ERROR_NO_MEMORY) throw std::bad_alloc();
  if (code < 0) throw Error(code);
}
inline HullResult Hull(int code, std::vector<int32_t>& points, size_t count) {
  Check(code);
  points.resize(code == POINTLISTS_OK ? count : 0);
  return {code, std::move(points)};
}
// Room for a hull of a list of points points: never more than the capacity.
inline std::vector<int32_t> HullRoom(size_t points) {
  return std::vector<int32_t>(points < POINTLISTS_POINT_CAPACITY ? points
                                                                 : POINTLISTS_POINT_CAPACITY);
}
// The offsets checked before anything is sized from them: from 0 up,
// never decreasing, within the points given. Returns the number of lists.
inline size_t CheckOffsets(std::span<const int64_t> offsets, size_t points) {
  if (offsets.empty())
    throw Error(POINTLISTS_ERROR_BAD_OFFSETS, "offsets is empty: it needs one more than the lists");
  if (offsets[0] < 0) throw Error(POINTLISTS_ERROR_BAD_OFFSETS, "offsets[0] is below 0");
  for (size_t i = 1; i < offsets.size(); ++i)
    if (offsets[i] < offsets[i - 1])
      throw Error(
          POINTLISTS_ERROR_BAD_OFFSETS,
          "offsets[" + std::to_string(i) + "] is below offsets[" + std::to_string(i - 1) + "]");
  if (static_cast<uint64_t>(offsets.back()) > points)
    throw Error(POINTLISTS_ERROR_BAD_OFFSETS, "offsets[" + std::to_string(offsets.size() - 1) +
                                                  "] is past the " + std::to_string(points) +
                                                  " points given");
  return offsets.size() - 1;
}
}  // namespace detail

// x and y must be of one length.
inline HullResult ConvexHull(std::span<const double> x, std::span<const double> y) {
  if (x.size() != y.size()) throw Error(POINTLISTS_ERROR_BAD_LENGTH, "x and y differ in length");
  std::vector<int32_t> points = detail::HullRoom(x.size());
  size_t count = 0;
  const int code = pointlists_convex_hull(x.data(), y.data(), x.size(), points.data(), &count);
  return detail::Hull(code, points, count);
}

// xy holds x0, y0, x1, y1, ...: an even number of values.
inline HullResult ConvexHullInterleaved(std::span<const double> xy) {
  if (xy.size() % 2 != 0)
    throw Error(POINTLISTS_ERROR_BAD_LENGTH, "xy holds an odd number of values");
  std::vector<int32_t> points = detail::HullRoom(xy.size() / 2);
  size_t count = 0;
  const int code =
      pointlists_convex_hull_interleaved(xy.data(), xy.size() / 2, points.data(), &count);
  return detail::Hull(code, points, count);
}

inline ConvexityResult IsConvex(std::span<const double> x, std::span<const double> y) {
  if (x.size() != y.size()) throw Error(POINTLISTS_ERROR_BAD_LENGTH, "x and y differ in length");
  int convex = 0;
  const int code = pointlists_is_convex(x.data(), y.data(), x.size(), &convex);
  detail::Check(code);
  return {code, code == POINTLISTS_OK && convex != 0};
}

inline ConvexityResult IsConvexInterleaved(std::span<const double> xy) {
  if (xy.size() % 2 != 0)
    throw Error(POINTLISTS_ERROR_BAD_LENGTH, "xy holds an odd number of values");
  int convex = 0;
  const int code = pointlists_is_convex_interleaved(xy.data(), xy.size() / 2, &convex);
  detail::Check(code);
  return {code, code == POINTLISTS_OK && convex != 0};
}

// The batch forms on the ragged layout: xy interleaved, offsets with one
// entry more than there are lists. threads 0: one per available core.
struct BatchHulls {
  std::vector<int32_t> statuses;  // per list: 0, the stop, or POINTLISTS_ERROR_NOT_A_NUMBER
  std::vector<int32_t> points;    // every hull, each numbered within its list
  std::vector<int64_t> offsets;   // where each hull starts in points; one more than lists
};

struct BatchVerdicts {
  std::vector<int32_t> statuses;
  std::vector<uint8_t> convex;  // 1 or 0 per list; 0 for one that stopped
};

inline BatchHulls ConvexHulls(std::span<const double> xy, std::span<const int64_t> offsets,
                              unsigned threads = 0) {
  if (xy.size() % 2 != 0)
    throw Error(POINTLISTS_ERROR_BAD_LENGTH, "xy holds an odd number of values");
  const size_t lists = detail::CheckOffsets(offsets, xy.size() / 2);
  const size_t room = static_cast<size_t>(offsets.back() - offsets.front());
  BatchHulls batch{std::vector<int32_t>(lists), std::vector<int32_t>(room),
                   std::vector<int64_t>(lists + 1)};
  detail::Check(pointlists_convex_hulls(xy.data(), offsets.data(), lists, threads,
                                        batch.statuses.data(), batch.points.data(),
                                        batch.offsets.data()));
  batch.points.resize(static_cast<size_t>(batch.offsets.back()));
  return batch;
}

inline BatchVerdicts AreConvex(std::span<const double> xy, std::span<const int64_t> offsets,
                               unsigned threads = 0) {
  if (xy.size() % 2 != 0)
    throw Error(POINTLISTS_ERROR_BAD_LENGTH, "xy holds an odd number of values");
  const size_t lists = detail::CheckOffsets(offsets, xy.size() / 2);
  BatchVerdicts batch{std::vector<int32_t>(lists), std::vector<uint8_t>(lists)};
  detail::Check(pointlists_are_convex(xy.data(), offsets.data(), lists, threads,
                                      batch.statuses.data(), batch.convex.data()));
  return batch;
}

}  // namespace pointlists
