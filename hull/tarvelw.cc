// tarvelw: the windowed build of the hull solver, on "input.txt" and
// "output.txt"; an error is reported in a message box.
#include "datafiles/run_frame.h"
#include "hull/hull.h"

int main() {
  StartRun();
  RunHullSolver("input.txt", "output.txt");
}
