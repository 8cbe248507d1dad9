// tarvelw: the windowed build of the hull solver, on "input.txt" and
// "output.txt"; an error is reported in a message box.
#include "hull/hull.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"

namespace {

constexpr char kUsage[] =
    "usage: tarvelw\n"
    "The convex hull of a list of points, counter-clockwise from the leftmost.\n"
    "Reads input.txt in the current directory, writes output.txt beside it.\n"
    "Other arguments and standard input are ignored: the file names are fixed.\n"
    "A stop shows \"Runtime error NNN at LLLLLLLL\" in a box, exit status NNN;\n"
    "without a display it writes \"Error: \" and that text to standard error.\n"
    "To find the line at fault, run: pointplot --check input.txt\n"
    "See tarvelw(1), or in the source tree: man -l man/tarvel.1\n";
constexpr char kVersion[] = "tarvelw " POINTLISTS_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, kUsage, kVersion)) return 0;
  StartRun();
  RunHullSolver("input.txt", "output.txt");
}
