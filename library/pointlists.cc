// The C face: one call at a time on a thread, arguments checked, the
// calls made under the thread-state guard, C++ exceptions kept inside.
#include "library/pointlists.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/batch.h"
#include "library/call_scope.h"
#include "library/hosted_run.h"
#include "library/memory_directory.h"
#include "library/typed_calls.h"

namespace {

// The result handed to the caller, with the storage its pointers point into.
struct OwnedResult : pointlists_run_result {
  // The names and bytes in entryViews point into this map, so it must stay unchanged once
  // FillResult has run.
  std::map<std::string, MemoryEntry, std::less<>> entries;
  std::vector<pointlists_entry> entryViews;
  std::string standardOutput;
  std::string standardError;
};

const unsigned char* BytesOf(const std::string& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<const unsigned char*>(bytes.data());
}

// A struct the caller sized: its own struct_size, at least the size field
// itself and at most the library's struct. Read into a zeroed struct of
// the library's layout, so the fields a shorter one lacks read as 0.
template <typename Struct>
bool ReadSized(const void* from, Struct& to) {
  // Only the leading size field is read before the size is known, because the caller's struct may
  // be shorter than the library's. memcpy asks nothing of the pointer's alignment.
  size_t size = 0;
  memcpy(&size, from, sizeof size);
  if (size < sizeof size || size > sizeof(Struct)) return false;
  to = Struct{};
  // A size of 16 fills the first 16 bytes and leaves the rest zero. The copy includes struct_size,
  // so afterwards it holds the caller's size, which ReadFiles compares with its stride.
  memcpy(&to, from, size);
  return true;
}

// The caller's files in the library's layout, each stepped over by the
// struct_size of the first, which every one must repeat.
int ReadFiles(const pointlists_file* files, size_t fileCount, std::vector<pointlists_file>& read) {
  if (fileCount == 0) return POINTLISTS_OK;
  if (files == nullptr) return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "files is null");
  const auto* bytes = reinterpret_cast<const unsigned char*>(files);
  // The caller's array is stepped in bytes, since its struct may be smaller than this one: with a
  // stride of 32, files[2] starts at byte 64. A stride of 0 is refused by ReadSized at the first
  // entry.
  const size_t stride = files[0].struct_size;
  // A huge fileCount makes this throw std::bad_alloc or std::length_error; pointlists_run turns
  // both into the no-memory error.
  read.resize(fileCount);
  for (size_t i = 0; i < fileCount; ++i)
    if (!ReadSized(bytes + i * stride, read[i]) || read[i].struct_size != stride)
      return RefuseCall(POINTLISTS_ERROR_BAD_STRUCT_SIZE,
                        "files[%zu].struct_size: not sizeof(pointlists_file) as in files[0]", i);
  return POINTLISTS_OK;
}

int CheckFiles(const std::vector<pointlists_file>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    const pointlists_file& file = files[i];
    if (file.name == nullptr)
      return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "files[%zu].name is null", i);
    // Bytes may be null for an empty file, and for a directory, whose bytes and size are not
    // looked at.
    if (!file.is_directory && file.size > 0 && file.bytes == nullptr)
      return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "files[%zu].bytes is null", i);
    // The name may be of any length, so the detail quotes at most its first 255 bytes.
    if (!IsEntryName(file.name))
      return RefuseCall(POINTLISTS_ERROR_BAD_FILE_NAME, "files[%zu].name \"%.255s\"", i, file.name);
  }
  return POINTLISTS_OK;
}

int ReadOptions(const pointlists_run_options* options, pointlists_run_options& read) {
  // These values stand when options is null: no arguments and no size limit. Otherwise ReadSized
  // replaces all of them.
  read = {sizeof read, nullptr, 0, -1};
  if (options == nullptr) return POINTLISTS_OK;
  if (!ReadSized(options, read))
    return RefuseCall(POINTLISTS_ERROR_BAD_STRUCT_SIZE,
                      "options->struct_size: not sizeof(pointlists_run_options)");
  // The program name adds one to the count and argc is an int, so the largest count accepted is
  // INT_MAX - 1, which makes argc exactly INT_MAX.
  if (read.argument_count >= static_cast<size_t>(INT_MAX))
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "options->argument_count is too large");
  if (read.argument_count > 0 && read.arguments == nullptr)
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "options->arguments is null");
  for (size_t i = 0; i < read.argument_count; ++i)
    if (read.arguments[i] == nullptr)
      return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "options->arguments[%zu] is null", i);
  return POINTLISTS_OK;
}

int FillDirectory(const std::vector<pointlists_file>& files, MemoryDirectory& directory) {
  for (size_t i = 0; i < files.size(); ++i) {
    const pointlists_file& file = files[i];
    MemoryEntry entry;
    entry.isDirectory = file.is_directory != 0;
    if (!entry.isDirectory && file.size > 0)
      entry.bytes.assign(reinterpret_cast<const char*>(file.bytes), file.size);
    // Insertion fails on a name already present, which is how a repeat is found. The half-filled
    // directory is a local of RunChecked and goes with the refusal.
    if (!directory.entries.emplace(file.name, std::move(entry)).second)
      return RefuseCall(POINTLISTS_ERROR_BAD_FILE_NAME, "files[%zu].name \"%.255s\" repeats", i,
                        file.name);
  }
  return POINTLISTS_OK;
}

void FillResult(const HostedRunOutput& output, OwnedResult& result) {
  // Assigning through the base clears only the C struct; the map and strings that OwnedResult adds
  // keep their contents, and the entries are already in place by now.
  pointlists_run_result& view = result;
  view = {};
  view.exit_status = output.exitStatus;
  result.entryViews.reserve(result.entries.size());
  // The views borrow names and bytes from the map's own nodes, so nothing is copied here. The loop
  // binds by reference for that reason: pointers into a copy would dangle.
  for (auto& [name, entry] : result.entries)
    result.entryViews.push_back({name.c_str(), entry.isDirectory ? nullptr : BytesOf(entry.bytes),
                                 entry.isDirectory ? 0 : entry.bytes.size(),
                                 entry.isDirectory ? 1 : 0});
  // Taken after the loop, when the vector no longer grows and its storage stays put.
  view.files = result.entryViews.empty() ? nullptr : result.entryViews.data();
  view.file_count = result.entryViews.size();
  result.standardOutput = output.standardOutput;
  result.standardError = output.standardError;
  // The pointers go to the result's own copies, since the strings in output end with RunChecked. A
  // short string may keep its bytes inside the string object, so the OwnedResult must not be moved
  // after this.
  view.standard_output = BytesOf(result.standardOutput);
  view.standard_output_size = result.standardOutput.size();
  view.standard_error = BytesOf(result.standardError);
  view.standard_error_size = result.standardError.size();
  if (output.boxShown) {
    view.message_box_shown = 1;
    // std::string::copy writes no terminator. The array was zeroed above and its last byte is left
    // out, so a caption of 8 or more characters is cut to 7 and still ends in a zero byte.
    output.boxCaption.copy(view.message_box_caption, sizeof view.message_box_caption - 1);
    output.boxText.copy(view.message_box_text, sizeof view.message_box_text - 1);
  }
}

// Every argument is checked before the program runs, and *result is set only when nothing more can
// throw, so a failure at any step leaves it null.
int RunChecked(int program, const pointlists_file* files, size_t fileCount,
               const pointlists_run_options* options, pointlists_run_result** result) {
  std::vector<pointlists_file> readFiles;
  if (int code = ReadFiles(files, fileCount, readFiles); code != POINTLISTS_OK) return code;
  if (int code = CheckFiles(readFiles); code != POINTLISTS_OK) return code;
  pointlists_run_options readOptions;
  if (int code = ReadOptions(options, readOptions); code != POINTLISTS_OK) return code;
  MemoryDirectory directory;
  if (int code = FillDirectory(readFiles, directory); code != POINTLISTS_OK) return code;
  // The limit acts on the run's writes alone: FillDirectory stores bytes directly, so a file the
  // caller gives may already be larger.
  directory.fileSizeLimit = readOptions.file_size_limit;
  std::vector<const char*> argv{ProgramName(program)};
  // With no arguments the pointer may be null; adding 0 to it gives an empty range, which inserts
  // nothing.
  argv.insert(argv.end(), readOptions.arguments,
              readOptions.arguments + readOptions.argument_count);
  // Ends the array with a null as main expects, and argc leaves it out: two arguments make four
  // pointers and an argc of 3.
  argv.push_back(nullptr);
  // Held by a unique_ptr until the end, so that an allocation failing during the run or in
  // FillResult frees it.
  auto owned = std::make_unique<OwnedResult>();
  HostedRunOutput output;
  // The cast relies on pointlists_run having refused unknown numbers: for those MainBlockOf gives
  // null, which RunToEnd would call.
  RunHosted(static_cast<pointlists_program>(program), directory, static_cast<int>(argv.size() - 1),
            argv.data(), output);
  // Must come before FillResult, which builds its views from the result's entries. The move hands
  // over the map without copying a file.
  owned->entries = std::move(directory.entries);
  FillResult(output, *owned);
  *result = owned.release();
  return POINTLISTS_OK;
}

// A single call's NaN named by its point, which the scan found first.
int Named(int code, PointSource points, size_t count) {
  // Other codes pass straight through, so the second scan is paid for only on a NaN. It needs the
  // coordinates intact, and hull may lie over them: the solver must have written nothing when it
  // returns this error.
  if (code != POINTLISTS_ERROR_NOT_A_NUMBER) return code;
  return RefuseCall(code, "point %zu has a NaN coordinate", FirstNotANumber(points, count));
}

int NoMemory() { return RefuseCall(POINTLISTS_ERROR_NO_MEMORY, "memory for the call"); }

}  // namespace

extern "C" {

const char* pointlists_error_text(int code) noexcept {
  switch (code) {
    case POINTLISTS_OK: return "no error";
    case POINTLISTS_ERROR_NULL_ARGUMENT:
      return "a null pointer where one is needed, or a count too large";
    case POINTLISTS_ERROR_UNKNOWN_PROGRAM: return "not one of pelvane2, tarvel, tarvelw";
    case POINTLISTS_ERROR_BAD_FILE_NAME:
      return "a file name that is empty, \".\", \"..\", holds '/' or a zero byte, is over 255 "
             "bytes or repeats";
    case POINTLISTS_ERROR_NOT_A_NUMBER: return "a coordinate is NaN, which no input text can give";
    case POINTLISTS_ERROR_BAD_OFFSETS:
      return "offsets that decrease, start below 0 or run past the points";
    case POINTLISTS_ERROR_NO_MEMORY: return "out of memory";
    case POINTLISTS_ERROR_THREAD: return "a thread could not be started";
    case POINTLISTS_ERROR_BAD_LENGTH:
      return "coordinate arrays of different lengths, or an odd number of interleaved values";
    case POINTLISTS_ERROR_BAD_ARGUMENT: return "a program argument holds a zero byte";
    case POINTLISTS_ERROR_NESTED_CALL:
      return "a call made while another is under way on the same thread";
    case POINTLISTS_ERROR_BAD_STRUCT_SIZE:
      return "a struct_size that is not the size of the struct in pointlists.h";
    // These three are the stops a typed call can return, so they get a text of their own; other
    // stop numbers share the general one below.
    case kRangeError: return "stop 201: more points than the program's capacity";
    case kFloatOverflow: return "stop 205: a value beyond the double range";
    case kInvalidOperation: return "stop 207: an undefined value from infinite coordinates";
  }
  // Only positive numbers that fit an exit status count as stops: 256 or -12 gets the last text
  // instead.
  if (code > 0 && code <= 255) return "a stop of the program: see the error numbers in its manual";
  return "not a pointlists return value";
}

const char* pointlists_last_error_detail(void) noexcept { return CallDetail(); }

const char* pointlists_version(void) noexcept { return POINTLISTS_VERSION; }

int pointlists_run(int program, const pointlists_file* files, size_t file_count,
                   const pointlists_run_options* options, pointlists_run_result** result) noexcept {
  CallScope call;
  // A nested call leaves before anything is read or written through its pointers.
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  if (result == nullptr) return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "result is null");
  *result = nullptr;
  // *result is null by now, so a caller may pass it to pointlists_free_result after any refusal
  // from here on.
  if (ProgramName(program) == nullptr)
    return RefuseCall(POINTLISTS_ERROR_UNKNOWN_PROGRAM, "program %d", program);
  // Declared outside the try block, so it also covers the handlers.
  NoCancellation noCancellation;
  try {
    return RunChecked(program, files, file_count, options, result);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  } catch (const std::length_error&) {
    // Thrown in place of std::bad_alloc when a count exceeds what a container can ever hold. The
    // function is noexcept, so letting it through would end the process.
    return NoMemory();
  }
}

void pointlists_free_result(pointlists_run_result* result) noexcept {
  // The C struct has no virtual destructor, so the delete must name the type RunChecked allocated
  // for the map and strings to be freed too. Only a pointer from pointlists_run may come here;
  // deleting null does nothing.
  delete static_cast<OwnedResult*>(result);
}

int pointlists_convex_hull(const double* x, const double* y, size_t count, int32_t* hull,
                           size_t* hull_count) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  // hull_count is needed even for an empty list, since it receives the number of points; the
  // arrays may be null when count is 0.
  if (hull_count == nullptr || (count > 0 && (x == nullptr || y == nullptr || hull == nullptr)))
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "x, y, hull or hull_count is null");
  // Set up only after the arguments have passed. The return expression is evaluated before the
  // guard ends, so the scan in Named also runs in the starting floating-point environment.
  ThreadStateGuard guard;
  return Named(HullOfPoints({x, y, 1}, count, hull, hull_count), {x, y, 1}, count);
}

int pointlists_convex_hull_interleaved(const double* xy, size_t count, int32_t* hull,
                                       size_t* hull_count) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  if (hull_count == nullptr || (count > 0 && (xy == nullptr || hull == nullptr)))
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "xy, hull or hull_count is null");
  ThreadStateGuard guard;
  // The count is in points, not doubles: a count of 3 covers six values of xy.
  return Named(HullOfPoints(Interleaved(xy), count, hull, hull_count), Interleaved(xy), count);
}

int pointlists_is_convex(const double* x, const double* y, size_t count, int* convex) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  if (convex == nullptr || (count > 0 && (x == nullptr || y == nullptr)))
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "x, y or convex is null");
  ThreadStateGuard guard;
  bool verdict = false;
  const int code = VerdictOfPoints({x, y, 1}, count, &verdict);
  // The verdict goes to a local first, so a stop or an error leaves the caller's *convex as it
  // was.
  if (code == POINTLISTS_OK) *convex = verdict ? 1 : 0;
  return Named(code, {x, y, 1}, count);
}

int pointlists_is_convex_interleaved(const double* xy, size_t count, int* convex) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  // An empty polygon needs no xy but still gets a verdict, so convex must not be null.
  if (convex == nullptr || (count > 0 && xy == nullptr))
    return RefuseCall(POINTLISTS_ERROR_NULL_ARGUMENT, "xy or convex is null");
  ThreadStateGuard guard;
  bool verdict = false;
  const int code = VerdictOfPoints(Interleaved(xy), count, &verdict);
  if (code == POINTLISTS_OK) *convex = verdict ? 1 : 0;
  return Named(code, Interleaved(xy), count);
}

int pointlists_convex_hulls(const double* xy, const int64_t* offsets, size_t list_count,
                            unsigned threads, int32_t* statuses, int32_t* hulls,
                            int64_t* hull_offsets) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  // The call is noexcept, so a failed allocation has to be caught here and returned as a code. The
  // arguments are passed on as they came: checking them is left to HullsOfLists.
  try {
    return HullsOfLists(xy, offsets, list_count, threads, statuses, hulls, hull_offsets);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
}

int pointlists_are_convex(const double* xy, const int64_t* offsets, size_t list_count,
                          unsigned threads, int32_t* statuses, uint8_t* convex) noexcept {
  CallScope call;
  if (call.Nested()) return POINTLISTS_ERROR_NESTED_CALL;
  // As for the hulls, running out of memory becomes a return value of the whole call, separate
  // from the per-list codes in statuses.
  try {
    return VerdictsOfLists(xy, offsets, list_count, threads, statuses, convex);
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
}

}  // extern "C"
