// tarvel: the convex hull of the points in "input2.txt", written to
// "output2.txt" counter-clockwise from the leftmost point; errors are
// reported on standard output.
#include "hull/hull.h"

int main(int argc, char** argv) { return TarvelMain(argc, argv); }
