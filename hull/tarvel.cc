// tarvel: the convex hull of the points in "input2.txt", written to
// "output2.txt" counter-clockwise from the leftmost point; errors are
// reported on standard output.
#include "datafiles/run_frame.h"
#include "hull/hull.h"

int main() {
  ReportToConsole = true;
  StartRun();
  RunHullSolver("input2.txt", "output2.txt");
}
