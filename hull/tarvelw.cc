// tarvelw: the windowed build of the hull solver, on "input.txt" and
// "output.txt"; an error is reported in a message box.
#include "hull/hull.h"

int main(int argc, char** argv) { return TarvelwMain(argc, argv); }
