// The Python module pointlists._native: the C face of the library over
// numpy arrays and bytes. Every argument is checked with the GIL held, and
// the library reads only the call's own copies of it, with the GIL
// released: another thread that changes an argument meanwhile changes
// nothing the library sees.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "library/pointlists.h"

namespace py = pybind11;

namespace {

// Cast by numpy once the dtype is known to cast safely.
using PointArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using OffsetArray = py::array_t<int64_t, py::array::c_style>;

constexpr long long kMostThreads = 4096;
// A batch's chunk, the unit a thread takes and copies: small enough that
// its copy is still in the cache when the library reads it and that the
// chunks even out among the threads, large enough that taking one costs
// little beside its work.
constexpr size_t kChunkLists = 1024;
constexpr int64_t kChunkPoints = int64_t{1} << 14;
// How often the calling thread takes the GIL to see to a Ctrl-C: while
// another Python thread runs, taking it can wait out the interpreter's
// switch interval (5 ms), which this keeps to a tenth of the batch's time.
constexpr std::chrono::milliseconds kSignalInterval{50};

// The value that makes an empty directory of its name: DIRECTORY, or any
// other of the type, which compares equal to it.
struct DirectoryMarker {};

// Both strings are copies, so the box outlives the library's result, which is freed when Run
// returns.
struct MessageBox {
  std::string caption;
  std::string text;
};

// Holds Python objects, so an outcome is made, copied and destroyed only with the GIL held.
struct RunOutcome {
  int exitStatus = 0;
  py::dict files;
  py::bytes standardOutput;
  py::bytes standardError;
  std::optional<MessageBox> messageBox;
};

// Held for the life of the process: a static py::object would be released
// after the interpreter has gone.
py::handle& RunErrorType() {
  // Null until _set_run_error stores the class, so that call has to come before the first stop is
  // raised.
  static py::handle type;
  return type;
}

// Filled once at module start. CopyFiles knows a directory by identity with this object, and Run
// hands the same object back, so "is" works in both directions.
py::handle& DirectoryValue() {
  static py::handle value;
  return value;
}

// A stop of a typed call: the program's number and its meaning. There is no
// statement's location, since no program text ran.
[[noreturn]] void RaiseStop(int number) {
  // The error object is built by calling the Python class with (number, text), then made the
  // pending Python error, which error_already_set picks up as it is constructed. The GIL must be
  // held here, so callers leave their unlocked block first.
  py::object error = RunErrorType()(number, pointlists_error_text(number));
  PyErr_SetObject(RunErrorType().ptr(), error.ptr());
  throw py::error_already_set();
}

// A negative return: the caller's argument at fault, named.
[[noreturn]] void RaiseError(int code, const char* argument) {
  // pybind11 turns the C++ exceptions into Python ones: bad_alloc into MemoryError, runtime_error
  // into RuntimeError, value_error into ValueError.
  if (code == POINTLISTS_ERROR_NO_MEMORY) throw std::bad_alloc();
  const std::string text = std::string(argument) + ": " + pointlists_error_text(code);
  if (code == POINTLISTS_ERROR_THREAD) throw std::runtime_error(text);
  throw py::value_error(text);
}

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

// ---- The library's structs, each filled in here alone --------------------

pointlists_file FileEntry(const char* name, const std::string& content, bool isDirectory) {
  pointlists_file entry{};
  entry.struct_size = sizeof entry;
  entry.name = name;
  entry.bytes = reinterpret_cast<const unsigned char*>(content.data());
  entry.size = content.size();
  entry.is_directory = isDirectory ? 1 : 0;
  return entry;
}

pointlists_run_options RunOptions(const std::vector<const char*>& arguments,
                                  long long fileSizeLimit) {
  pointlists_run_options options{};
  options.struct_size = sizeof options;
  options.arguments = arguments.data();
  options.argument_count = arguments.size();
  options.file_size_limit = fileSizeLimit;
  return options;
}

// ---- numpy's own rules, looked up once ----------------------------------

struct NumpyCalls {
  py::handle asarray;
  py::handle canCast;
  py::handle float64;
  py::handle mapping;  // collections.abc.Mapping
};

NumpyCalls& Numpy() {
  static NumpyCalls calls;
  return calls;
}

// Set from the package at import: the cores this process may use, which
// threads=0 asks for. Read once; until then, the machine's cores.
unsigned& UsableCores() {
  static unsigned cores = 0;
  return cores;
}

// ---- Argument checks, each naming its argument -------------------------

[[noreturn]] void RefusePoints(const char* argument, const std::string& what) {
  throw py::type_error(std::string(argument) +
                       ": an (n, 2) array of numbers that cast safely to float64, not " + what);
}

py::array AsArray(py::handle value, const char* argument) {
  if (py::isinstance<py::array>(value)) return py::reinterpret_borrow<py::array>(value);
  py::object array =
      py::reinterpret_steal<py::object>(PyObject_CallOneArg(Numpy().asarray.ptr(), value.ptr()));
  if (!array) {
    if (PyErr_ExceptionMatches(PyExc_MemoryError)) throw py::error_already_set();
    PyErr_Clear();
    RefusePoints(argument, TypeName(value));
  }
  return py::reinterpret_steal<py::array>(array.release());
}

bool CastsSafelyToDouble(const py::dtype& dtype) {
  if (dtype.is(Numpy().float64) || dtype.equal(Numpy().float64)) return true;
  return Numpy().canCast(dtype, Numpy().float64, "safe").cast<bool>();
}

// An (n, 2) array of what numpy casts safely to float64, as C-contiguous
// doubles: the caller's own array when it is one already, held for the
// call. The calls copy from it with the GIL released (OwnCopy, CopyChunk).
PointArray Points(py::handle value, const char* argument) {
  const py::array array = AsArray(value, argument);
  // A scalar (None, a number) is no list of points at all.
  if (array.ndim() == 0) RefusePoints(argument, TypeName(value));
  if (!CastsSafelyToDouble(array.dtype()))
    RefusePoints(argument, "dtype " + std::string(py::str(array.dtype())));
  if (array.ndim() != 2 || array.shape(1) != 2)
    throw py::value_error(std::string(argument) + ": an (n, 2) array, not shape " +
                          std::string(py::str(array.attr("shape"))));
  PointArray points = PointArray::ensure(array);
  if (!points) throw std::bad_alloc();
  return points;
}

// The points the library is to read, in memory of this call's own: another
// thread may change the caller's array while the GIL is released, and the
// library must see one set of values throughout. Made with the GIL
// released, so that a large copy holds no other thread up.
// Never a null pointer, not even for no points.
std::vector<double> OwnCopy(const PointArray& points, int64_t first, int64_t last) {
  const double* xy = points.data();
  std::vector<double> copy;
  copy.reserve(static_cast<size_t>(std::max<int64_t>(2 * (last - first), 2)));
  copy.assign(xy + 2 * first, xy + 2 * last);
  return copy;
}

// A 1-D integer array of list starts and the end, never decreasing,
// within the points; always a copy, checked before any use.
OffsetArray Offsets(py::handle value, py::ssize_t pointCount, const char* argument) {
  py::array array;
  if (py::isinstance<py::array>(value)) {
    array = py::reinterpret_borrow<py::array>(value);
  } else {
    py::object made =
        py::reinterpret_steal<py::object>(PyObject_CallOneArg(Numpy().asarray.ptr(), value.ptr()));
    if (!made) {
      if (PyErr_ExceptionMatches(PyExc_MemoryError)) throw py::error_already_set();
      PyErr_Clear();
      throw py::type_error(std::string(argument) + ": a 1-D integer array, not " + TypeName(value));
    }
    array = py::reinterpret_steal<py::array>(made.release());
  }
  const char kind = array.dtype().kind();
  if (array.size() == 0)
    throw py::value_error(std::string(argument) +
                          ": a 1-D array of one entry more than there are lists");
  if (kind != 'i' && kind != 'u')
    throw py::type_error(std::string(argument) + ": a 1-D integer array, not dtype " +
                         std::string(py::str(array.dtype())));
  if (array.ndim() != 1)
    throw py::value_error(std::string(argument) +
                          ": a 1-D array of one entry more than there are lists");
  if (kind == 'u' && array.itemsize() == 8) {
    // Past 2^63 the conversion wraps: compare before it.
    py::object largest = array.attr("max")();
    if (largest.cast<uint64_t>() > static_cast<uint64_t>(pointCount))
      throw py::value_error(std::string(argument) + ": runs past the end of the points");
  }
  OffsetArray offsets = py::array::ensure(array.attr("astype")("int64", "C", "unsafe", false, true))
                            .cast<OffsetArray>();
  const int64_t* at = offsets.data();
  const py::ssize_t size = offsets.shape(0);
  if (at[0] < 0) throw py::value_error(std::string(argument) + ": starts below 0");
  for (py::ssize_t i = 1; i < size; ++i)
    if (at[i] < at[i - 1])
      throw py::value_error(std::string(argument) + ": decreases at entry " + std::to_string(i));
  if (at[size - 1] > pointCount)
    throw py::value_error(std::string(argument) + ": runs past the end of the points (" +
                          std::to_string(at[size - 1]) + " > " + std::to_string(pointCount) + ")");
  return offsets;
}

// Anything with __index__ (int, numpy's integers), as numpy takes a count;
// beyond the long long range, its nearest end.
std::optional<long long> Count(py::handle value) {
  if (py::isinstance<py::bool_>(value)) return std::nullopt;
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    return std::nullopt;
  }
  int overflow = 0;
  const long long count = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow > 0) return std::numeric_limits<long long>::max();
  if (overflow < 0) return std::numeric_limits<long long>::min();
  return count;
}

unsigned Threads(py::handle value) {
  const std::optional<long long> threads = Count(value);
  if (!threads) throw py::type_error("threads: an int, not " + TypeName(value));
  if (*threads < 0 || *threads > kMostThreads)
    throw py::value_error("threads: 0 (the cores this process may use) to " +
                          std::to_string(kMostThreads) + ", not " + std::string(py::str(value)));
  if (*threads == 0)
    return UsableCores() > 0 ? UsableCores() : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(*threads);
}

// None for no limit, else the largest file a write may make; any size
// beyond a long long is no limit either.
long long FileSizeLimit(py::handle value) {
  if (value.is_none()) return -1;
  const std::optional<long long> limit = Count(value);
  if (!limit) throw py::type_error("file_size_limit: None or an int, not " + TypeName(value));
  if (*limit < 0)
    throw py::value_error("file_size_limit: None or a size of 0 bytes or more, not " +
                          std::string(py::str(value)));
  return *limit;
}

pointlists_program Program(py::handle value) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error("program: a str, not " + TypeName(value));
  static const std::pair<const char*, pointlists_program> kPrograms[] = {
      {"pelvane2", POINTLISTS_PELVANE2},
      {"tarvel", POINTLISTS_TARVEL},
      {"tarvelw", POINTLISTS_TARVELW}};
  // Compared as str, so that a name with lone surrogates is refused, not encoded.
  for (const auto& [name, program] : kPrograms)
    if (value.equal(py::str(name))) return program;
  throw py::value_error("program: pelvane2, tarvel or tarvelw, not " +
                        std::string(py::repr(value)));
}

// str as os.fsencode encodes it; the argument named when it cannot be.
std::string FsEncoded(py::handle text, const std::string& argument) {
  py::object encoded = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(text.ptr()));
  if (!encoded) {
    if (!PyErr_ExceptionMatches(PyExc_UnicodeError)) throw py::error_already_set();
    PyErr_Clear();
    throw py::value_error(argument + ": " + std::string(py::repr(text)) +
                          " cannot be encoded for the file system");
  }
  return encoded.cast<std::string>();
}

// File names as the file system holds them: bytes, or str encoded as os.fsencode does.
std::string FileName(py::handle name) {
  if (py::isinstance<py::bytes>(name)) return name.cast<std::string>();
  if (py::isinstance<py::str>(name)) return FsEncoded(name, "files: the name");
  throw py::type_error("files: names are str or bytes, not " + TypeName(name));
}

// A buffer's bytes in C order, whatever its strides.
std::string BufferBytes(py::handle content, py::handle name) {
  Py_buffer view;
  if (PyObject_GetBuffer(content.ptr(), &view, PyBUF_FULL_RO) != 0) {
    PyErr_Clear();
    throw py::type_error("files: " + std::string(py::repr(name)) +
                         " is a buffer that cannot be read, " + TypeName(content));
  }
  std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> held(&view, PyBuffer_Release);
  std::string bytes(static_cast<size_t>(view.len), '\0');
  if (PyBuffer_ToContiguous(bytes.data(), &view, view.len, 'C') != 0) throw py::error_already_set();
  return bytes;
}

// The three vectors run in parallel: entry i points into names[i] and contents[i]. The strings own
// the memory, so the whole struct must live until the library call is over, and a plain copy of it
// would still point into the source.
struct DirectoryCopy {
  std::vector<std::string> names;
  std::vector<std::string> contents;
  std::vector<pointlists_file> entries;
};

DirectoryCopy CopyFiles(py::handle value) {
  if (!py::isinstance<py::dict>(value) && !py::isinstance(value, Numpy().mapping))
    throw py::type_error("files: a mapping of name to bytes or pointlists.DIRECTORY, not " +
                         TypeName(value));
  DirectoryCopy copy;
  std::vector<bool> directories;
  for (py::handle item : value.attr("items")()) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    const py::handle name = pair[0];
    const py::handle content = pair[1];
    copy.names.push_back(FileName(name));
    if (copy.names.back().find('\0') != std::string::npos)
      throw py::value_error("files: the name " + std::string(py::repr(name)) +
                            " holds a zero byte");
    directories.push_back(py::isinstance<DirectoryMarker>(content));
    if (directories.back()) {
      copy.contents.emplace_back();
      continue;
    }
    if (!PyObject_CheckBuffer(content.ptr()) || py::isinstance<py::str>(content))
      throw py::type_error("files: " + std::string(py::repr(name)) +
                           " is bytes or pointlists.DIRECTORY, not " + TypeName(content));
    copy.contents.push_back(BufferBytes(content, name));
  }
  // Pointers only once both vectors have stopped growing.
  for (size_t i = 0; i < copy.names.size(); ++i)
    copy.entries.push_back(FileEntry(copy.names[i].c_str(), copy.contents[i], directories[i]));
  return copy;
}

std::vector<std::string> CopyArguments(py::handle value) {
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
      !py::isinstance<py::sequence>(value))
    throw py::type_error("args: a sequence of str, not " + TypeName(value));
  std::vector<std::string> arguments;
  for (py::handle argument : py::reinterpret_borrow<py::sequence>(value)) {
    if (!py::isinstance<py::str>(argument))
      throw py::type_error("args: each a str, not " + TypeName(argument));
    arguments.push_back(FsEncoded(argument, "args"));
    if (arguments.back().find('\0') != std::string::npos)
      throw py::value_error("args: an argument holds a zero byte");
  }
  return arguments;
}

// The length is explicit, so zero bytes within the data are kept. The bytes object holds its own
// copy.
py::bytes BytesOf(const unsigned char* bytes, size_t size) {
  return py::bytes(reinterpret_cast<const char*>(bytes), size);
}

// ---- The calls ----------------------------------------------------------

RunOutcome Run(py::handle program, py::handle files, py::handle args, py::handle limit) {
  const pointlists_program which = Program(program);
  DirectoryCopy directory = CopyFiles(files);
  const std::vector<std::string> arguments = CopyArguments(args);
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  const pointlists_run_options options = RunOptions(argumentPointers, FileSizeLimit(limit));
  pointlists_run_result* raw = nullptr;
  int code;
  {
    py::gil_scoped_release unlocked;
    code =
        pointlists_run(which, directory.entries.data(), directory.entries.size(), &options, &raw);
  }
  if (code != POINTLISTS_OK)
    RaiseError(code, code == POINTLISTS_ERROR_BAD_FILE_NAME ? "files" : "run");
  std::unique_ptr<pointlists_run_result, void (*)(pointlists_run_result*)> owned(
      raw, pointlists_free_result);
  RunOutcome outcome;
  outcome.exitStatus = raw->exit_status;
  for (size_t i = 0; i < raw->file_count; ++i) {
    const pointlists_entry& file = raw->files[i];
    py::object name = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(file.name, static_cast<py::ssize_t>(strlen(file.name))));
    if (!name) throw py::error_already_set();
    outcome.files[name] = file.is_directory ? py::reinterpret_borrow<py::object>(DirectoryValue())
                                            : py::object(BytesOf(file.bytes, file.size));
  }
  outcome.standardOutput = BytesOf(raw->standard_output, raw->standard_output_size);
  outcome.standardError = BytesOf(raw->standard_error, raw->standard_error_size);
  if (raw->message_box_shown)
    outcome.messageBox = MessageBox{raw->message_box_caption, raw->message_box_text};
  return outcome;
}

py::array_t<int32_t> ConvexHull(py::handle value) {
  const PointArray points = Points(value, "points");
  const size_t count = static_cast<size_t>(points.shape(0));
  std::vector<int32_t> hull(count > 0 ? count : 1);
  size_t hullCount = 0;
  int code;
  {
    py::gil_scoped_release unlocked;
    const std::vector<double> xy = OwnCopy(points, 0, points.shape(0));
    code = pointlists_convex_hull_interleaved(xy.data(), count, hull.data(), &hullCount);
  }
  if (code < 0) RaiseError(code, "points");
  if (code > 0) RaiseStop(code);
  py::array_t<int32_t> result(static_cast<py::ssize_t>(hullCount));
  std::copy_n(hull.data(), hullCount, result.mutable_data());
  return result;
}

bool IsConvex(py::handle value) {
  const PointArray points = Points(value, "points");
  int convex = 0;
  int code;
  {
    py::gil_scoped_release unlocked;
    const std::vector<double> xy = OwnCopy(points, 0, points.shape(0));
    code = pointlists_is_convex_interleaved(xy.data(), xy.size() / 2, &convex);
  }
  if (code < 0) RaiseError(code, "points");
  if (code > 0) RaiseStop(code);
  return convex != 0;
}

// ---- The batch forms: the module's threads, each on chunks of its own ----
//
// Each thread takes chunks of lists in turn, copies the chunk's points to
// memory of its own (the library then reads values no Python thread can
// change, and the copy is in the cache when the library reads it) and
// hands the chunk to the library on that thread alone. The calling thread
// is one of them, and between its chunks takes the GIL now and then to see
// to a Ctrl-C.

// The end of the chunk of lists from first: at most kChunkLists lists and,
// past its first list, at most kChunkPoints points.
size_t ChunkEnd(const int64_t* offsets, size_t lists, size_t first) {
  const size_t most = std::min(lists, first + kChunkLists);
  const int64_t* beyond =
      std::upper_bound(offsets + first + 1, offsets + most + 1, offsets[first] + kChunkPoints);
  return std::max(first + 1, static_cast<size_t>(beyond - offsets) - 1);
}

std::vector<size_t> ChunkStarts(const int64_t* offsets, size_t lists) {
  std::vector<size_t> starts;
  for (size_t first = 0; first < lists; first = ChunkEnd(offsets, lists, first))
    starts.push_back(first);
  starts.push_back(lists);
  return starts;
}

// One chunk as the library is given it: its points from offsets[first]
// on, its offsets counted from there, and room for its hulls' offsets.
struct Chunk {
  size_t first = 0;
  size_t lists = 0;
  std::vector<double> xy;
  std::vector<int64_t> offsets;
  std::vector<int64_t> hullOffsets;
};

// The chunk's lists in a working copy kept by its thread.
void CopyChunk(const double* points, const int64_t* offsets, size_t first, size_t last,
               Chunk& chunk) {
  chunk.first = first;
  chunk.lists = last - first;
  chunk.xy.assign(points + 2 * offsets[first], points + 2 * offsets[last]);
  chunk.offsets.resize(chunk.lists + 1);
  for (size_t i = 0; i <= chunk.lists; ++i) chunk.offsets[i] = offsets[first + i] - offsets[first];
  chunk.hullOffsets.resize(chunk.lists + 1);
}

using Clock = std::chrono::steady_clock;

// work(chunk) returns the library's code for the chunk; a negative one, a
// thread's lack of memory or a Ctrl-C stops the others at their next chunk.
class ChunkedBatch {
 public:
  ChunkedBatch(const PointArray& points, const OffsetArray& offsets)
      : points_(points.data()),
        offsets_(offsets.data()),
        starts_(ChunkStarts(offsets.data(), static_cast<size_t>(offsets.shape(0) - 1))) {}

  const std::vector<size_t>& ChunkStartsOf() const { return starts_; }

  // With the GIL held; returns with it held, having raised on a failure.
  template <typename Work>
  void Run(unsigned threads, const Work& work) {
    const size_t chunks = starts_.size() - 1;
    const size_t helperCount = std::min<size_t>(threads, chunks) - (chunks > 0 ? 1 : 0);
    {
      py::gil_scoped_release unlocked;
      std::vector<std::thread> helpers;
      helpers.reserve(helperCount);
      for (size_t t = 0; t < helperCount; ++t) {
        try {
          helpers.emplace_back([this, &work] { TakeChunks(work, false); });
        } catch (const std::system_error&) {
          break;  // the threads that did start, and this one, do every chunk
        }
      }
      TakeChunks(work, true);
      for (std::thread& helper : helpers) helper.join();
    }
    if (interrupted_) throw py::error_already_set();
    const int code = failure_.load();
    if (code != POINTLISTS_OK)
      RaiseError(code, code == POINTLISTS_ERROR_BAD_OFFSETS ? "offsets" : "points");
  }

 private:
  template <typename Work>
  void TakeChunks(const Work& work, bool calling) {
    Chunk chunk;
    chunk.xy.reserve(2);  // never a null pointer, not even for no points
    Clock::time_point nextLook = Clock::now() + kSignalInterval;
    while (failure_.load(std::memory_order_relaxed) == POINTLISTS_OK) {
      const size_t k = next_.fetch_add(1, std::memory_order_relaxed);
      if (k + 1 >= starts_.size()) return;
      int code;
      try {
        CopyChunk(points_, offsets_, starts_[k], starts_[k + 1], chunk);
        code = work(chunk);
      } catch (const std::bad_alloc&) {
        code = POINTLISTS_ERROR_NO_MEMORY;
      }
      if (code != POINTLISTS_OK) Stop(code);
      if (calling && Clock::now() >= nextLook) {
        if (SignalPending()) {
          interrupted_ = true;
          Stop(POINTLISTS_ERROR_THREAD);  // stops the others; not raised itself
        }
        nextLook = Clock::now() + kSignalInterval;
      }
    }
  }

  void Stop(int code) {
    int expected = POINTLISTS_OK;
    failure_.compare_exchange_strong(expected, code);
  }

  // Python's handler runs here, on the calling thread; its exception stays
  // set on this thread until the call returns.
  static bool SignalPending() {
    py::gil_scoped_acquire locked;
    return PyErr_CheckSignals() != 0;
  }

  const double* points_;
  const int64_t* offsets_;
  const std::vector<size_t> starts_;
  std::atomic<size_t> next_{0};
  std::atomic<int> failure_{POINTLISTS_OK};
  bool interrupted_ = false;
};

py::tuple ConvexHulls(py::handle pointsValue, py::handle offsetsValue, py::handle threadsValue) {
  const PointArray points = Points(pointsValue, "points");
  const OffsetArray offsets = Offsets(offsetsValue, points.shape(0), "offsets");
  const unsigned threads = Threads(threadsValue);
  const py::ssize_t lists = offsets.shape(0) - 1;
  const int64_t* listStarts = offsets.data();
  const int64_t room = listStarts[lists] - listStarts[0];
  py::array_t<int32_t> statuses(lists);
  py::array_t<int32_t> hulls(std::max<int64_t>(room, 1));
  py::array_t<int64_t> hullOffsets(lists + 1);
  int32_t* statusOut = statuses.mutable_data();
  int32_t* hullOut = hulls.mutable_data();
  int64_t* hullEnds = hullOffsets.mutable_data();
  hullEnds[0] = 0;
  // Each chunk's hulls go where its points are in the room, so that the
  // chunks never meet; closed up once all are done.
  ChunkedBatch batch(points, offsets);
  batch.Run(threads, [&](Chunk& chunk) {
    const int64_t base = listStarts[chunk.first] - listStarts[0];
    const int code =
        pointlists_convex_hulls(chunk.xy.data(), chunk.offsets.data(), chunk.lists, 1,
                                statusOut + chunk.first, hullOut + base, chunk.hullOffsets.data());
    for (size_t i = 1; i <= chunk.lists; ++i)
      hullEnds[chunk.first + i] = base + chunk.hullOffsets[i];
    return code;
  });
  const std::vector<size_t>& starts = batch.ChunkStartsOf();
  int64_t written = 0;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const int64_t base = listStarts[starts[k]] - listStarts[0];
    const int64_t end = hullEnds[starts[k + 1]];
    std::memmove(hullOut + written, hullOut + base,
                 static_cast<size_t>(end - base) * sizeof(int32_t));
    for (size_t i = starts[k] + 1; i <= starts[k + 1]; ++i) hullEnds[i] -= base - written;
    written += end - base;
  }
  // A view of the part written; a copy when that is much the smaller.
  py::object result = hulls[py::slice(0, written, 1)];
  if (written < room / 2) result = result.attr("copy")();
  return py::make_tuple(statuses, result, hullOffsets);
}

py::tuple AreConvex(py::handle pointsValue, py::handle offsetsValue, py::handle threadsValue) {
  const PointArray points = Points(pointsValue, "points");
  const OffsetArray offsets = Offsets(offsetsValue, points.shape(0), "offsets");
  const unsigned threads = Threads(threadsValue);
  const py::ssize_t lists = offsets.shape(0) - 1;
  py::array_t<int32_t> statuses(lists);
  py::array_t<bool> convex(lists);
  static_assert(sizeof(bool) == sizeof(uint8_t));
  int32_t* statusOut = statuses.mutable_data();
  uint8_t* convexOut = reinterpret_cast<uint8_t*>(convex.mutable_data());
  ChunkedBatch(points, offsets).Run(threads, [&](Chunk& chunk) {
    return pointlists_are_convex(chunk.xy.data(), chunk.offsets.data(), chunk.lists, 1,
                                 statusOut + chunk.first, convexOut + chunk.first);
  });
  return py::make_tuple(statuses, convex);
}

// ---- Results as their constructors make them -----------------------------

RunOutcome RunOutcomeOf(int exitStatus, py::dict files, py::bytes standardOutput,
                        py::bytes standardError, std::optional<MessageBox> messageBox) {
  return RunOutcome{exitStatus, std::move(files), std::move(standardOutput),
                    std::move(standardError), std::move(messageBox)};
}

// Pickled as the constructor's call, so that every protocol takes them.
py::tuple Reduced(py::handle self, py::tuple arguments) {
  return py::make_tuple(py::type::of(self), std::move(arguments));
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() =
      "The programs pelvane2, tarvel and tarvelw in-process: see the pointlists package.";

  py::module_ numpy = py::module_::import("numpy");
  Numpy().asarray = py::object(numpy.attr("asarray")).release();
  Numpy().canCast = py::object(numpy.attr("can_cast")).release();
  Numpy().float64 = py::dtype::of<double>().release();
  Numpy().mapping = py::object(py::module_::import("collections.abc").attr("Mapping")).release();

  // Unpickled as the one value, by its name in this module.
  py::class_<DirectoryMarker>(module, "Directory",
                              "The type of pointlists.DIRECTORY, the value of an empty directory.")
      .def(py::init<>())
      .def("__repr__", [](const DirectoryMarker&) { return "pointlists.DIRECTORY"; })
      .def("__eq__", [](const DirectoryMarker&,
                        py::handle other) { return py::isinstance<DirectoryMarker>(other); })
      .def("__hash__", [](const DirectoryMarker&) { return 0x0d1e; })
      .def("__reduce__", [](const DirectoryMarker&) { return "DIRECTORY"; });
  DirectoryValue() = py::cast(DirectoryMarker{}).release();
  module.attr("DIRECTORY") = DirectoryValue();

  py::class_<MessageBox>(module, "MessageBox",
                         "tarvelw's report box: caption and text, never shown.")
      .def(py::init<std::string, std::string>(), py::arg("caption"), py::arg("text"))
      .def_readonly("caption", &MessageBox::caption, "\"Error\".")
      .def_readonly("text", &MessageBox::text, "The 29-character report, without its zero byte.")
      .def("__repr__",
           [](const MessageBox& box) {
             return "MessageBox(caption=" + std::string(py::repr(py::str(box.caption))) +
                    ", text=" + std::string(py::repr(py::str(box.text))) + ")";
           })
      .def("__reduce__", [](py::handle self) {
        const MessageBox& box = self.cast<const MessageBox&>();
        return Reduced(self, py::make_tuple(box.caption, box.text));
      });

  py::class_<RunOutcome>(module, "RunResult", "What a run left, as the program would leave it.")
      .def(py::init(&RunOutcomeOf), py::arg("exit_status"), py::arg("files"), py::arg("stdout"),
           py::arg("stderr"), py::arg("message_box") = py::none())
      .def_readonly("exit_status", &RunOutcome::exitStatus,
                    "The exit status: 0, or the number of the stop.")
      .def_readonly("files", &RunOutcome::files,
                    "The working directory after the run: name to bytes, or DIRECTORY.")
      .def_readonly(
          "stdout", &RunOutcome::standardOutput,
          "Standard output's exact bytes (a console report with its zero byte and CR LF).")
      .def_readonly("stderr", &RunOutcome::standardError, "Standard error's exact bytes.")
      .def_readonly("message_box", &RunOutcome::messageBox,
                    "tarvelw's report box (caption, text), or None.")
      .def("__repr__",
           [](const RunOutcome& outcome) {
             return "RunResult(exit_status=" + std::to_string(outcome.exitStatus) +
                    ", files=" + std::string(py::repr(outcome.files)) + ")";
           })
      .def("__reduce__", [](py::handle self) {
        const RunOutcome& outcome = self.cast<const RunOutcome&>();
        return Reduced(self,
                       py::make_tuple(outcome.exitStatus, outcome.files, outcome.standardOutput,
                                      outcome.standardError, outcome.messageBox));
      });

  // RunError is made in Python (the package's __init__) and handed in, so
  // that it is an ordinary exception class with its own attributes.
  module.def(
      "_set_run_error", [](py::object type) { RunErrorType() = type.release(); }, py::arg("type"));
  module.def(
      "_set_usable_cores", [](unsigned cores) { UsableCores() = cores; }, py::arg("cores"));

  module.def("run", &Run, py::arg("program"), py::arg("files"), py::arg("args") = py::tuple(),
             py::arg("file_size_limit") = py::none(),
             "Runs program on a working directory held in memory; see pointlists.run.");
  module.def("convex_hull", &ConvexHull, py::arg("points"), "See pointlists.convex_hull.");
  module.def("is_convex", &IsConvex, py::arg("points"), "See pointlists.is_convex.");
  module.def("convex_hulls", &ConvexHulls, py::arg("points"), py::arg("offsets"),
             py::arg("threads") = 0, "See pointlists.convex_hulls.");
  module.def("are_convex", &AreConvex, py::arg("points"), py::arg("offsets"),
             py::arg("threads") = 0, "See pointlists.are_convex.");
  module.attr("NOT_A_NUMBER") = static_cast<int>(POINTLISTS_ERROR_NOT_A_NUMBER);
  module.attr("POINT_CAPACITY") = POINTLISTS_POINT_CAPACITY;
  module.attr("MAX_VERTICES") = POINTLISTS_MAX_VERTICES;
  module.def("_version", &pointlists_version);
}
