// tarvel: the convex hull of the points in "input2.txt", written to
// "output2.txt" counter-clockwise from the leftmost point; errors are
// reported on standard output.
#include "hull/hull.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"

namespace {

constexpr char kUsage[] =
    "usage: tarvel\n"
    "The convex hull of a list of points, counter-clockwise from the leftmost.\n"
    "Reads input2.txt in the current directory, writes output2.txt beside it.\n"
    "Other arguments and standard input are ignored: the file names are fixed.\n"
    "A stop prints \"Runtime error NNN at LLLLLLLL\" and exits with status NNN.\n"
    "To find the line at fault, run: pointplot --check input2.txt\n"
    "See tarvel(1), or in the source tree: man -l man/tarvel.1\n";
constexpr char kVersion[] = "tarvel " POINTLISTS_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, kUsage, kVersion)) return 0;
  ReportToConsole = true;
  StartRun();
  RunHullSolver("input2.txt", "output2.txt");
}
