// tarvel: the convex hull of the points in "input2.txt", written to
// "output2.txt" counter-clockwise from the leftmost point; errors are
// reported on standard output.
#include "hull/hull.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"

namespace {

constexpr char kUsage[] =
    "usage: tarvel\n"
    "Reads the points in input2.txt in the current directory and writes their\n"
    "convex hull, counter-clockwise from the leftmost point, to output2.txt.\n"
    "See tarvel(1).\n";
constexpr char kVersion[] = "tarvel " POINTLISTS_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, kUsage, kVersion)) return 0;
  ReportToConsole = true;
  StartRun();
  RunHullSolver("input2.txt", "output2.txt");
}
