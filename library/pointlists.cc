// The C face: arguments checked, the calls made under the thread-state
// guard, C++ exceptions kept inside.
#include "library/pointlists.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/batch.h"
#include "library/hosted_run.h"
#include "library/memory_directory.h"
#include "library/typed_calls.h"

namespace {

// The result handed to the caller, with the storage its pointers point into.
struct OwnedResult : pointlists_run_result {
  // The names and bytes that the file views point at live here. Once FillResult has run, this map
  // must not be changed, or those pointers go stale.
  std::map<std::string, MemoryEntry, std::less<>> entries;
  // The C struct's files pointer is this vector's storage, so it must not grow after that pointer
  // is taken.
  std::vector<pointlists_file> fileViews;
  std::string standardOutput;
  std::string standardError;
};

// An empty string gives null rather than a pointer to its terminator, which is what keeps the C
// struct's stream pointers null when empty.
unsigned char* BytesOf(std::string& bytes) {
  return bytes.empty() ? nullptr : reinterpret_cast<unsigned char*>(bytes.data());
}

bool IsProgram(pointlists_program program) { return ProgramName(program) != nullptr; }

// A directory's bytes and size are not looked at, and a file of size 0 may have null bytes.
// Repeated names pass here; FillDirectory finds them when it inserts.
int CheckFiles(const pointlists_file* files, size_t fileCount) {
  if (fileCount > 0 && files == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
  for (size_t i = 0; i < fileCount; ++i) {
    if (files[i].name == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
    if (!files[i].is_directory && files[i].size > 0 && files[i].bytes == nullptr)
      return POINTLISTS_ERROR_NULL_ARGUMENT;
    if (!IsEntryName(files[i].name)) return POINTLISTS_ERROR_BAD_FILE_NAME;
  }
  return POINTLISTS_OK;
}

int CheckOptions(const pointlists_run_options* options) {
  if (options == nullptr) return POINTLISTS_OK;
  // The bound is strict because argc also counts the program name: INT_MAX - 1 arguments make an
  // argc of exactly INT_MAX, and one more would not fit the int that RunHosted takes.
  if (options->argument_count >= static_cast<size_t>(INT_MAX))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  if (options->argument_count > 0 && options->arguments == nullptr)
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  for (size_t i = 0; i < options->argument_count; ++i)
    if (options->arguments[i] == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
  return POINTLISTS_OK;
}

// Copies the caller's files into the directory, so the run works on its own bytes and the caller's
// stay as they were. Names must have passed CheckFiles first.
int FillDirectory(const pointlists_file* files, size_t fileCount, MemoryDirectory& directory) {
  for (size_t i = 0; i < fileCount; ++i) {
    const pointlists_file& file = files[i];
    MemoryEntry entry;
    entry.isDirectory = file.is_directory != 0;
    if (!entry.isDirectory && file.size > 0)
      entry.bytes.assign(reinterpret_cast<const char*>(file.bytes), file.size);
    // emplace inserts nothing when the name is already there and reports false, so a second
    // "a.txt" ends the fill with an error instead of replacing the first.
    if (!directory.entries.emplace(file.name, std::move(entry)).second)
      return POINTLISTS_ERROR_BAD_FILE_NAME;
  }
  return POINTLISTS_OK;
}

// Expects result.entries to be filled already and result to be at its final address: short strings
// may keep their characters inside the object itself, so moving it afterwards could leave the C
// pointers dangling.
void FillResult(const HostedRunOutput& output, OwnedResult& result) {
  pointlists_run_result& view = result;
  // Assigning through the base reference clears only the C struct and leaves the entries in place.
  // It also zeroes the message box arrays, on which the copies below rely for their terminators.
  view = {};
  view.exit_status = output.exitStatus;
  result.fileViews.reserve(result.entries.size());
  for (auto& [name, entry] : result.entries)
    result.fileViews.push_back({name.c_str(), entry.isDirectory ? nullptr : BytesOf(entry.bytes),
                                entry.isDirectory ? 0 : entry.bytes.size(),
                                entry.isDirectory ? 1 : 0});
  view.files = result.fileViews.empty() ? nullptr : result.fileViews.data();
  view.file_count = result.fileViews.size();
  result.standardOutput = output.standardOutput;
  result.standardError = output.standardError;
  // The pointers are taken from the result's own copies, not from output, which is gone once
  // pointlists_run returns.
  view.standard_output = BytesOf(result.standardOutput);
  view.standard_output_size = result.standardOutput.size();
  view.standard_error = BytesOf(result.standardError);
  view.standard_error_size = result.standardError.size();
  if (output.boxShown) {
    view.message_box_shown = 1;
    // string::copy adds no zero byte, so one place is held back for the zero already there: at
    // most 7 characters go into the 8-byte caption and 29 into the 30-byte text.
    output.boxCaption.copy(view.message_box_caption, sizeof view.message_box_caption - 1);
    output.boxText.copy(view.message_box_text, sizeof view.message_box_text - 1);
  }
}

// The offsets of a batch: from 0 up, never decreasing.
bool AreOffsets(const int64_t* offsets, size_t listCount) {
  // Entry 0 is read even for no lists, so the array needs at least one entry. A start at or above
  // 0 with no decrease also means that no later difference of two offsets can be negative or
  // overflow.
  if (offsets[0] < 0) return false;
  for (size_t i = 0; i < listCount; ++i)
    if (offsets[i + 1] < offsets[i]) return false;
  return true;
}

// With offsets 0, 3, 3, 7, list 1 has 0 points and list 2 has 4.
size_t ListSize(const int64_t* offsets, size_t list) {
  return static_cast<size_t>(offsets[list + 1] - offsets[list]);
}

// No points may come as a null array, which has no second value.
PointSource Interleaved(const double* xy) { return {xy, xy == nullptr ? nullptr : xy + 1, 2}; }

// One instance is shared by all chunks. They may run on different threads without locks because
// each writes only the entries of its own lists.
struct HullBatch {
  const double* xy;
  const int64_t* offsets;
  int32_t* statuses;
  int32_t* hulls;
  int64_t* hullOffsets;  // entry i + 1 holds hull i's size until compacted
};

// Each chunk's hulls one after another from its first list's place in
// hulls: a hull is no longer than its list, so each fits before its own
// list ends, and chunks never meet.
void HullsOfChunk(void* context, size_t first, size_t last) {
  const HullBatch& batch = *static_cast<HullBatch*>(context);
  // Places in hulls count from offsets[0], since the caller's room covers only the points in use.
  // With offsets 10, 14, 20, a chunk that starts at list 1 writes from place 4.
  size_t next = static_cast<size_t>(batch.offsets[first] - batch.offsets[0]);
  for (size_t i = first; i < last; ++i) {
    size_t size = 0;
    // A point takes two doubles, hence the factor 2. Passing the list's own start makes the point
    // numbers count from 0 within each list.
    batch.statuses[i] = HullOfPoints(Interleaved(batch.xy + 2 * batch.offsets[i]),
                                     ListSize(batch.offsets, i), batch.hulls + next, &size);
    // A stopped list counts as an empty hull: next stays put, and the following hull takes the
    // same place.
    if (batch.statuses[i] != POINTLISTS_OK) size = 0;
    batch.hullOffsets[i + 1] = static_cast<int64_t>(size);
    next += size;
  }
}

// Moves the chunks' hulls together, a chunk at a time and in order (none
// moves back past its own start), and turns the sizes into offsets.
void CompactHulls(const HullBatch& batch, size_t listCount) {
  int64_t next = 0;
  batch.hullOffsets[0] = 0;
  // These steps must cut the lists exactly where the calls to HullsOfChunk were cut, because hulls
  // lie together only within one such chunk.
  for (size_t first = 0; first < listCount; first += kChunkLists) {
    const size_t last = std::min(first + kChunkLists, listCount);
    const int32_t* from = batch.hulls + (batch.offsets[first] - batch.offsets[0]);
    const int64_t chunkStart = next;
    for (size_t i = first; i < last; ++i) {
      next += batch.hullOffsets[i + 1];
      // The size is added before its slot is overwritten, so sizes 3, 0, 4 become the offsets 0,
      // 3, 3, 7.
      batch.hullOffsets[i + 1] = next;
    }
    // The old and new places may overlap, hence memmove. The test keeps a chunk without hull
    // points away from it, as hulls may be null when there are no points.
    if (next > chunkStart)
      memmove(batch.hulls + chunkStart, from,
              static_cast<size_t>(next - chunkStart) * sizeof(int32_t));
  }
}

struct VerdictBatch {
  const double* xy;
  const int64_t* offsets;
  int32_t* statuses;
  uint8_t* convex;
};

void VerdictsOfChunk(void* context, size_t first, size_t last) {
  const VerdictBatch& batch = *static_cast<VerdictBatch*>(context);
  for (size_t i = first; i < last; ++i) {
    // Starts false for each list, so a call that sets no verdict leaves 0 in convex.
    bool convex = false;
    batch.statuses[i] = VerdictOfPoints(Interleaved(batch.xy + 2 * batch.offsets[i]),
                                        ListSize(batch.offsets, i), &convex);
    batch.convex[i] = convex ? 1 : 0;
  }
}

}  // namespace

extern "C" {

const char* pointlists_error_text(int code) noexcept {
  switch (code) {
    case POINTLISTS_OK: return "no error";
    case POINTLISTS_ERROR_NULL_ARGUMENT:
      return "a null pointer where one is needed, or a count too large";
    case POINTLISTS_ERROR_UNKNOWN_PROGRAM: return "not one of pelvane2, tarvel, tarvelw";
    case POINTLISTS_ERROR_BAD_FILE_NAME:
      return "a file name that is empty, \".\", \"..\", holds '/', is over 255 bytes or repeats";
    case POINTLISTS_ERROR_NOT_A_NUMBER: return "a coordinate is NaN, which no input text can give";
    case POINTLISTS_ERROR_BAD_OFFSETS: return "offsets that decrease, or start below 0";
    case POINTLISTS_ERROR_NO_MEMORY: return "out of memory";
    case POINTLISTS_ERROR_THREAD: return "a thread could not be started";
    case POINTLISTS_ERROR_BAD_LENGTH:
      return "coordinate arrays of different lengths, or an odd number of interleaved values";
    case kRangeError: return "stop 201: more points than the program's capacity";
    case kFloatOverflow: return "stop 205: a value beyond the double range";
    case kInvalidOperation: return "stop 207: an undefined value from infinite coordinates";
  }
  // Reached for stops without a text of their own above, such as an exit_status from
  // pointlists_run.
  if (code > 0 && code <= 255) return "a stop of the program: see the error numbers in its manual";
  return "not a pointlists return value";
}

const char* pointlists_version(void) noexcept { return POINTLISTS_VERSION; }

int pointlists_run(pointlists_program program, const pointlists_file* files, size_t file_count,
                   const pointlists_run_options* options, pointlists_run_result** result) noexcept {
  // Checked first because every later error relies on *result having been set to null, which needs
  // somewhere to write.
  if (result == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
  *result = nullptr;
  if (!IsProgram(program)) return POINTLISTS_ERROR_UNKNOWN_PROGRAM;
  if (int code = CheckFiles(files, file_count); code != POINTLISTS_OK) return code;
  if (int code = CheckOptions(options); code != POINTLISTS_OK) return code;
  // The function is noexcept, so an exception leaving it would end the process; failed allocations
  // become a return code here.
  try {
    MemoryDirectory directory;
    if (int code = FillDirectory(files, file_count, directory); code != POINTLISTS_OK) return code;
    if (options != nullptr) directory.fileSizeLimit = options->file_size_limit;
    std::vector<const char*> argv{ProgramName(program)};
    if (options != nullptr)
      argv.insert(argv.end(), options->arguments, options->arguments + options->argument_count);
    // The closing null follows the C convention for argv and is not counted in argc: two arguments
    // make four entries and an argc of 3.
    argv.push_back(nullptr);
    HostedRunOutput output;
    RunHosted(program, directory, static_cast<int>(argv.size() - 1), argv.data(), output);
    auto owned = std::make_unique<OwnedResult>();
    // Must follow the run, so that the entries are those it left, and come before FillResult,
    // which takes pointers into them.
    owned->entries = std::move(directory.entries);
    // Until release, the unique_ptr frees the result if a copy in here runs out of memory, and
    // *result is still null.
    FillResult(output, *owned);
    *result = owned.release();
    return POINTLISTS_OK;
  } catch (const std::bad_alloc&) {
    return POINTLISTS_ERROR_NO_MEMORY;
  }
}

void pointlists_free_result(pointlists_run_result* result) noexcept {
  // The struct has no virtual destructor, so the pointer must be cast back to the type that was
  // allocated for the strings and the map to be freed. Only a pointer from pointlists_run, or
  // null, may come here.
  delete static_cast<OwnedResult*>(result);
}

int pointlists_convex_hull(const double* x, const double* y, size_t count, int32_t* hull,
                           size_t* hull_count) noexcept {
  if (hull_count == nullptr || (count > 0 && (x == nullptr || y == nullptr || hull == nullptr)))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  // Has to be in place before the program code runs, and is undone only after the return value has
  // been worked out.
  ThreadStateGuard guard;
  return HullOfPoints({x, y, 1}, count, hull, hull_count);
}

int pointlists_convex_hull_interleaved(const double* xy, size_t count, int32_t* hull,
                                       size_t* hull_count) noexcept {
  if (hull_count == nullptr || (count > 0 && (xy == nullptr || hull == nullptr)))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  ThreadStateGuard guard;
  return HullOfPoints(Interleaved(xy), count, hull, hull_count);
}

int pointlists_is_convex(const double* x, const double* y, size_t count, int* convex) noexcept {
  if (convex == nullptr || (count > 0 && (x == nullptr || y == nullptr)))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  ThreadStateGuard guard;
  bool verdict = false;
  const int code = VerdictOfPoints({x, y, 1}, count, &verdict);
  // Written only on success, so a stop or a NaN leaves the caller's value untouched.
  if (code == POINTLISTS_OK) *convex = verdict ? 1 : 0;
  return code;
}

int pointlists_is_convex_interleaved(const double* xy, size_t count, int* convex) noexcept {
  if (convex == nullptr || (count > 0 && xy == nullptr)) return POINTLISTS_ERROR_NULL_ARGUMENT;
  ThreadStateGuard guard;
  bool verdict = false;
  const int code = VerdictOfPoints(Interleaved(xy), count, &verdict);
  if (code == POINTLISTS_OK) *convex = verdict ? 1 : 0;
  return code;
}

int pointlists_convex_hulls(const double* xy, const int64_t* offsets, size_t list_count,
                            unsigned threads, int32_t* statuses, int32_t* hulls,
                            int64_t* hull_offsets) noexcept {
  if (offsets == nullptr || hull_offsets == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
  if (!AreOffsets(offsets, list_count)) return POINTLISTS_ERROR_BAD_OFFSETS;
  // Lists that are all empty need neither xy nor hulls. The offsets are checked before this, so
  // the last one is the highest.
  const bool anyPoints = offsets[list_count] > offsets[0];
  if ((list_count > 0 && statuses == nullptr) || (anyPoints && (xy == nullptr || hulls == nullptr)))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  HullBatch batch{xy, offsets, statuses, hulls, hull_offsets};
  ForEachChunk(list_count, threads, HullsOfChunk, &batch);
  // Needs every chunk finished, since it reads all the sizes. For no lists it still sets
  // hull_offsets[0] to 0.
  CompactHulls(batch, list_count);
  return POINTLISTS_OK;
}

int pointlists_are_convex(const double* xy, const int64_t* offsets, size_t list_count,
                          unsigned threads, int32_t* statuses, uint8_t* convex) noexcept {
  if (offsets == nullptr) return POINTLISTS_ERROR_NULL_ARGUMENT;
  if (!AreOffsets(offsets, list_count)) return POINTLISTS_ERROR_BAD_OFFSETS;
  const bool anyPoints = offsets[list_count] > offsets[0];
  if ((list_count > 0 && (statuses == nullptr || convex == nullptr)) ||
      (anyPoints && xy == nullptr))
    return POINTLISTS_ERROR_NULL_ARGUMENT;
  VerdictBatch batch{xy, offsets, statuses, convex};
  // Each list has a fixed slot in convex, so nothing needs moving together afterwards. Stops show
  // only in statuses, not in the return value.
  ForEachChunk(list_count, threads, VerdictsOfChunk, &batch);
  return POINTLISTS_OK;
}

}  // extern "C"
