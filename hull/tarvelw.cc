// tarvelw: the windowed build of the hull solver, on "input.txt" and
// "output.txt"; an error is reported in a message box.
#include "hull/hull.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"

namespace {

constexpr char kUsage[] =
    "usage: tarvelw\n"
    "Reads the points in input.txt in the current directory and writes their\n"
    "convex hull, counter-clockwise from the leftmost point, to output.txt;\n"
    "an error is shown in a message box. See tarvelw(1).\n";
constexpr char kVersion[] = "tarvelw " POINTLISTS_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, kUsage, kVersion)) return 0;
  StartRun();
  RunHullSolver("input.txt", "output.txt");
}
