// The Python module pointlists._native: the C face of the library over
// numpy arrays and bytes. Every argument is checked and copied or pinned
// while the GIL is held; each library call then runs with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/pointlists.h"

namespace py = pybind11;

namespace {

using PointArray = py::array_t<double, py::array::c_style>;
using OffsetArray = py::array_t<int64_t, py::array::c_style>;

// The value that makes an empty directory of its name; one instance.
struct DirectoryMarker {};

struct MessageBox {
  std::string caption;
  std::string text;
};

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
  static py::handle type;
  return type;
}

py::handle& DirectoryValue() {
  static py::handle value;
  return value;
}

// A stop of a typed call: the program's number and its meaning. There is no
// statement's location, since no program text ran.
[[noreturn]] void RaiseStop(int number) {
  py::object error = RunErrorType()(number, pointlists_error_text(number));
  PyErr_SetObject(RunErrorType().ptr(), error.ptr());
  throw py::error_already_set();
}

// A negative return: the caller's argument at fault, named.
[[noreturn]] void RaiseError(int code, const char* argument) {
  if (code == POINTLISTS_ERROR_NO_MEMORY) throw std::bad_alloc();
  const std::string text = std::string(argument) + ": " + pointlists_error_text(code);
  if (code == POINTLISTS_ERROR_THREAD) throw std::runtime_error(text);
  throw py::value_error(text);
}

std::string TypeName(py::handle value) { return py::str(py::type::of(value).attr("__name__")); }

// ---- Argument checks, each naming its argument -------------------------

// An (n, 2) float64 array, C-contiguous (a copy when it is not).
PointArray Points(py::handle value, const char* argument) {
  py::object held = py::reinterpret_borrow<py::object>(value);
  if (!py::isinstance<py::array>(held)) {
    try {
      held = py::module_::import("numpy").attr("asarray")(held, "float64");
    } catch (py::error_already_set&) {
      throw py::type_error(std::string(argument) + ": an (n, 2) float64 array, not " +
                           TypeName(value));
    }
    // A scalar (None reads as NaN) is no list of points at all.
    if (py::reinterpret_borrow<py::array>(held).ndim() == 0)
      throw py::type_error(std::string(argument) + ": an (n, 2) float64 array, not " +
                           TypeName(value));
  }
  py::array array = py::reinterpret_borrow<py::array>(held);
  if (!array.dtype().is(py::dtype::of<double>()))
    throw py::type_error(std::string(argument) + ": an (n, 2) float64 array, not dtype " +
                         std::string(py::str(array.dtype())));
  if (array.ndim() != 2 || array.shape(1) != 2)
    throw py::value_error(std::string(argument) + ": an (n, 2) array, not shape " +
                          std::string(py::str(array.attr("shape"))));
  return PointArray::ensure(array);
}

// A 1-D integer array of list starts and the end, never decreasing,
// within the points.
OffsetArray Offsets(py::handle value, py::ssize_t pointCount, const char* argument) {
  py::array array;
  if (py::isinstance<py::array>(value)) {
    array = py::reinterpret_borrow<py::array>(value);
  } else {
    try {
      array = py::module_::import("numpy").attr("asarray")(value);
    } catch (py::error_already_set&) {
      throw py::type_error(std::string(argument) + ": a 1-D integer array, not " + TypeName(value));
    }
  }
  const char kind = array.dtype().kind();
  if (array.size() == 0)
    throw py::value_error(std::string(argument) +
                          ": a 1-D array of one entry more than there are lists");
  if (kind != 'i' && kind != 'u')
    throw py::type_error(std::string(argument) + ": a 1-D integer array, not dtype " +
                         std::string(py::str(array.dtype())));
  if (array.ndim() != 1 || array.shape(0) < 1)
    throw py::value_error(std::string(argument) +
                          ": a 1-D array of one entry more than there are lists");
  OffsetArray offsets = py::array::ensure(array.attr("astype")("int64", "C", "unsafe", true, false))
                            .cast<OffsetArray>();
  const int64_t* at = offsets.data();
  const py::ssize_t size = offsets.shape(0);
  if (kind == 'u' && array.itemsize() == 8) {
    // Past 2^63 the conversion wraps: compare before it.
    py::object largest = array.attr("max")();
    if (largest.cast<uint64_t>() > static_cast<uint64_t>(pointCount))
      throw py::value_error(std::string(argument) + ": runs past the end of the points");
  }
  if (at[0] < 0) throw py::value_error(std::string(argument) + ": starts below 0");
  for (py::ssize_t i = 1; i < size; ++i)
    if (at[i] < at[i - 1])
      throw py::value_error(std::string(argument) + ": decreases at entry " + std::to_string(i));
  if (at[size - 1] > pointCount)
    throw py::value_error(std::string(argument) + ": runs past the end of the points (" +
                          std::to_string(at[size - 1]) + " > " + std::to_string(pointCount) + ")");
  return offsets;
}

unsigned Threads(py::handle value) {
  if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
    throw py::type_error("threads: an int, not " + TypeName(value));
  const long long threads = value.cast<long long>();
  if (threads < 0 || threads > 4096)
    throw py::value_error("threads: 0 (one per core) to 4096, not " + std::to_string(threads));
  return static_cast<unsigned>(threads);
}

pointlists_program Program(py::handle value) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error("program: a str, not " + TypeName(value));
  const std::string name = value.cast<std::string>();
  if (name == "pelvane2") return POINTLISTS_PELVANE2;
  if (name == "tarvel") return POINTLISTS_TARVEL;
  if (name == "tarvelw") return POINTLISTS_TARVELW;
  throw py::value_error("program: pelvane2, tarvel or tarvelw, not '" + name + "'");
}

// File names as the file system holds them: bytes, or str encoded as os.fsencode does.
std::string FileName(py::handle name) {
  if (py::isinstance<py::bytes>(name)) return name.cast<std::string>();
  if (py::isinstance<py::str>(name)) {
    py::object encoded = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(name.ptr()));
    if (!encoded) throw py::error_already_set();
    return encoded.cast<std::string>();
  }
  throw py::type_error("files: names are str or bytes, not " + TypeName(name));
}

struct DirectoryCopy {
  std::vector<std::string> names;
  std::vector<std::string> contents;
  std::vector<pointlists_file> entries;
};

DirectoryCopy CopyFiles(py::handle value) {
  if (!py::isinstance<py::dict>(value))
    throw py::type_error("files: a dict of name to bytes or pointlists.DIRECTORY, not " +
                         TypeName(value));
  DirectoryCopy copy;
  py::dict files = py::reinterpret_borrow<py::dict>(value);
  copy.names.reserve(files.size());
  copy.contents.reserve(files.size());
  for (auto [name, content] : files) {
    copy.names.push_back(FileName(name));
    if (copy.names.back().find('\0') != std::string::npos)
      throw py::value_error("files: a name holds a zero byte");
    if (content.is(DirectoryValue())) {
      copy.contents.emplace_back();
      copy.entries.push_back({sizeof(pointlists_file), nullptr, nullptr, 0, 1});
      continue;
    }
    if (!PyObject_CheckBuffer(content.ptr()) || py::isinstance<py::str>(content))
      throw py::type_error("files: '" + copy.names.back() +
                           "' is bytes or pointlists.DIRECTORY, not " + TypeName(content));
    py::buffer_info buffer = py::reinterpret_borrow<py::buffer>(content).request();
    const char* bytes = static_cast<const char*>(buffer.ptr);
    copy.contents.emplace_back(bytes, bytes + buffer.size * buffer.itemsize);
    copy.entries.push_back({sizeof(pointlists_file), nullptr, nullptr, 0, 0});
  }
  // Pointers only once both vectors have stopped growing.
  for (size_t i = 0; i < copy.entries.size(); ++i) {
    copy.entries[i].name = copy.names[i].c_str();
    copy.entries[i].bytes = reinterpret_cast<const unsigned char*>(copy.contents[i].data());
    copy.entries[i].size = copy.contents[i].size();
  }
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
    arguments.push_back(argument.cast<std::string>());
    if (arguments.back().find('\0') != std::string::npos)
      throw py::value_error("args: an argument holds a zero byte");
  }
  return arguments;
}

py::bytes BytesOf(const unsigned char* bytes, size_t size) {
  return py::bytes(reinterpret_cast<const char*>(bytes), size);
}

// ---- The calls ----------------------------------------------------------

RunOutcome Run(py::handle program, py::handle files, py::handle args) {
  const pointlists_program which = Program(program);
  DirectoryCopy directory = CopyFiles(files);
  const std::vector<std::string> arguments = CopyArguments(args);
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  const pointlists_run_options options{sizeof options, argumentPointers.data(),
                                       argumentPointers.size(), -1};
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
    code = pointlists_convex_hull_interleaved(points.data(), count, hull.data(), &hullCount);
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
    code = pointlists_is_convex_interleaved(points.data(), static_cast<size_t>(points.shape(0)),
                                            &convex);
  }
  if (code < 0) RaiseError(code, "points");
  if (code > 0) RaiseStop(code);
  return convex != 0;
}

py::tuple ConvexHulls(py::handle pointsValue, py::handle offsetsValue, py::handle threadsValue) {
  const PointArray points = Points(pointsValue, "points");
  const OffsetArray offsets = Offsets(offsetsValue, points.shape(0), "offsets");
  const unsigned threads = Threads(threadsValue);
  const py::ssize_t lists = offsets.shape(0) - 1;
  const int64_t room = offsets.data()[lists] - offsets.data()[0];
  py::array_t<int32_t> statuses(lists);
  py::array_t<int32_t> hulls(std::max<int64_t>(room, 1));
  py::array_t<int64_t> hullOffsets(lists + 1);
  int code;
  {
    py::gil_scoped_release unlocked;
    code = pointlists_convex_hulls(points.data(), offsets.data(), static_cast<size_t>(lists),
                                   threads, statuses.mutable_data(), hulls.mutable_data(),
                                   hullOffsets.mutable_data());
  }
  if (code != POINTLISTS_OK) RaiseError(code, "points");
  const int64_t used = hullOffsets.data()[lists];
  // A view of the part written; a copy when that is much the smaller.
  py::object written = hulls[py::slice(0, used, 1)];
  if (used < room / 2) written = written.attr("copy")();
  return py::make_tuple(statuses, written, hullOffsets);
}

py::tuple AreConvex(py::handle pointsValue, py::handle offsetsValue, py::handle threadsValue) {
  const PointArray points = Points(pointsValue, "points");
  const OffsetArray offsets = Offsets(offsetsValue, points.shape(0), "offsets");
  const unsigned threads = Threads(threadsValue);
  const py::ssize_t lists = offsets.shape(0) - 1;
  py::array_t<int32_t> statuses(lists);
  py::array_t<bool> convex(lists);
  static_assert(sizeof(bool) == sizeof(uint8_t));
  int code;
  {
    py::gil_scoped_release unlocked;
    code = pointlists_are_convex(points.data(), offsets.data(), static_cast<size_t>(lists), threads,
                                 statuses.mutable_data(),
                                 reinterpret_cast<uint8_t*>(convex.mutable_data()));
  }
  if (code != POINTLISTS_OK) RaiseError(code, "points");
  return py::make_tuple(statuses, convex);
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() =
      "The programs pelvane2, tarvel and tarvelw in-process: see the pointlists package.";

  py::class_<DirectoryMarker>(module, "Directory",
                              "The type of pointlists.DIRECTORY, the value of an empty directory.")
      .def("__repr__", [](const DirectoryMarker&) { return "pointlists.DIRECTORY"; });
  DirectoryValue() = py::cast(DirectoryMarker{}).release();
  module.attr("DIRECTORY") = DirectoryValue();

  py::class_<MessageBox>(module, "MessageBox",
                         "tarvelw's report box: caption and text, never shown.")
      .def_readonly("caption", &MessageBox::caption, "\"Error\".")
      .def_readonly("text", &MessageBox::text, "The 29-character report, without its zero byte.")
      .def("__repr__", [](const MessageBox& box) {
        return "MessageBox(caption=" + std::string(py::repr(py::str(box.caption))) +
               ", text=" + std::string(py::repr(py::str(box.text))) + ")";
      });

  py::class_<RunOutcome>(module, "RunResult", "What a run left, as the program would leave it.")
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
      .def("__repr__", [](const RunOutcome& outcome) {
        return "RunResult(exit_status=" + std::to_string(outcome.exitStatus) +
               ", files=" + std::string(py::repr(outcome.files)) + ")";
      });

  // RunError is made in Python (the package's __init__) and handed in, so
  // that it is an ordinary exception class with its own attributes.
  module.def(
      "_set_run_error", [](py::object type) { RunErrorType() = type.release(); }, py::arg("type"));

  module.def("run", &Run, py::arg("program"), py::arg("files"), py::arg("args") = py::tuple(),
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
