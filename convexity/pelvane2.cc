// pelvane2: decides whether the polygon in "input1.txt" (its vertices in
// order) is convex, and writes "yes" or "no" to "output1.txt".
#include "convexity/convexity.h"

int main(int argc, char** argv) { return Pelvane2Main(argc, argv); }
