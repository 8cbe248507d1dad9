// pelvane2: decides whether the polygon in "input1.txt" (its vertices in
// order) is convex, and writes "yes" or "no" to "output1.txt".
#include <unistd.h>

#include <cstring>

#include "convexity/convexity.h"
#include "datafiles/datafiles.h"

namespace {

constexpr char kInputName[] = "input1.txt";
constexpr char kOutputName[] = "output1.txt";

constexpr char kUsage[] =
    "usage: pelvane2\n"
    "Reads the polygon in input1.txt in the current directory and writes\n"
    "\"yes\" (convex) or \"no\" to output1.txt. See pelvane2(1).\n";
constexpr char kVersion[] = "pelvane2 " POINTLISTS_VERSION "\n";

TextStream stream;
ConvexityCheck check;

// A start with the one argument "--help" or "--version" is answered here;
// every other start runs as one without arguments.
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
  ReportToConsole = true;
  StartRun();
  ReadPointList(stream, kInputName, check.vertices, kMaxVertices);
  CountTurns(check);
  // Created only now, so a failed read leaves an old result untouched.
  CreateOutput(stream, kOutputName);
  IoCheck();
  PutText(stream, IsConvex(check) ? "yes" : "no");
  PutLineEnd(stream);
  IoCheck();
  CloseStream(stream);
  IoCheck();
  FinishRun();
}
