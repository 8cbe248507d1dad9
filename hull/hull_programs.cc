// The two hull programs' main blocks, shared by their executables and the
// library.
#include "hull/hull.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"

namespace {

// The file names in this text repeat the ones TarvelMain passes to RunHullSolver, so the two must
// change together.
constexpr char kTarvelUsage[] =
    "usage: tarvel\n"
    "The convex hull of a list of points, counter-clockwise from the leftmost.\n"
    "Reads input2.txt in the current directory, writes output2.txt beside it.\n"
    "Other arguments and standard input are ignored: the file names are fixed.\n"
    "A stop prints \"Runtime error NNN at LLLLLLLL\" and exits with status NNN.\n"
    "To find the line at fault, run: pointplot --check input2.txt\n"
    "See tarvel(1), or in the source tree: man -l man/tarvel.1\n";
// Adjacent literals are joined at compile time, so POINTLISTS_VERSION has to be a string literal
// macro.
constexpr char kTarvelVersion[] = "tarvel " POINTLISTS_VERSION "\n";

constexpr char kTarvelwUsage[] =
    "usage: tarvelw\n"
    "The convex hull of a list of points, counter-clockwise from the leftmost.\n"
    "Reads input.txt in the current directory, writes output.txt beside it.\n"
    "Other arguments and standard input are ignored: the file names are fixed.\n"
    "A stop shows \"Runtime error NNN at LLLLLLLL\" in a box, exit status NNN;\n"
    "without a display it writes \"Error: \" and that text to standard error.\n"
    "To find the line at fault, run: pointplot --check input.txt\n"
    "See tarvelw(1), or in the source tree: man -l man/tarvel.1\n";
constexpr char kTarvelwVersion[] = "tarvelw " POINTLISTS_VERSION "\n";

}  // namespace

// A help or version request is answered before any run state is touched, so it returns 0 without
// reading or writing the point files.
int TarvelMain(int argc, const char* const* argv) {
  if (AnsweredHelpOrVersion(argc, argv, kTarvelUsage, kTarvelVersion)) return 0;
  // Set before StartRun so that the choice is in place for the whole run. It is assigned on each
  // run, since the library can run both programs in one process.
  ReportToConsole = true;
  StartRun();
  RunHullSolver("input2.txt", "output2.txt");
}

int TarvelwMain(int argc, const char* const* argv) {
  if (AnsweredHelpOrVersion(argc, argv, kTarvelwUsage, kTarvelwVersion)) return 0;
  // The box variant: same solver and order of steps, with only the flag and the file names
  // different.
  ReportToConsole = false;
  StartRun();
  RunHullSolver("input.txt", "output.txt");
}
