// tarvelw: the windowed build of the hull solver, on "input.txt" and
// "output.txt"; an error is reported in a message box.
#include <unistd.h>

#include <cstring>

#include "datafiles/run_frame.h"
#include "hull/hull.h"

namespace {

constexpr char kUsage[] =
    "usage: tarvelw\n"
    "Reads the points in input.txt in the current directory and writes their\n"
    "convex hull, counter-clockwise from the leftmost point, to output.txt;\n"
    "an error is shown in a message box. See tarvelw(1).\n";
constexpr char kVersion[] = "tarvelw " POINTLISTS_VERSION "\n";

// A start with the one argument "--help" or "--version" is answered here,
// on standard output; every other start runs as one without arguments.
bool AnsweredHelpOrVersion(const char* argument) {
  const char* text = strcmp(argument, "--help") == 0      ? kUsage
                     : strcmp(argument, "--version") == 0 ? kVersion
                                                          : nullptr;
  if (text == nullptr) return false;
  for (size_t left = strlen(text); left > 0;) {
    ssize_t written = write(1, text, left);
    if (written <= 0) break;
    text += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] == '-' && AnsweredHelpOrVersion(argv[1])) return 0;
  StartRun();
  RunHullSolver("input.txt", "output.txt");
}
