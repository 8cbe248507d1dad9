// pelvane2's main block, shared by its executable and the library.
#include "convexity/convexity.h"
#include "runframe/help_answer.h"
#include "runframe/run_frame.h"
#include "textfiles/point_list.h"
#include "textfiles/text_stream.h"

namespace {

constexpr char kInputName[] = "input1.txt";
constexpr char kOutputName[] = "output1.txt";

constexpr char kUsage[] =
    "usage: pelvane2\n"
    "Whether a polygon, its vertices in order, is convex: \"yes\" or \"no\".\n"
    "Reads input1.txt in the current directory, writes output1.txt beside it.\n"
    "Other arguments and standard input are ignored: the file names are fixed.\n"
    "A stop prints \"Runtime error NNN at LLLLLLLL\" and exits with status NNN.\n"
    "To find the line at fault, run: pointplot --check input1.txt\n"
    "See pelvane2(1), or in the source tree: man -l man/pelvane2.1\n";
constexpr char kVersion[] = "pelvane2 " POINTLISTS_VERSION "\n";

// One run's stream and arrays per thread, for the library's threads.
constinit thread_local TextStream stream{};
constinit thread_local ConvexityCheck check{};

}  // namespace

void ClearPelvane2Storage() {
  stream = TextStream{};
  check = ConvexityCheck{};
}

int Pelvane2Main(int argc, const char* const* argv) {
  if (AnsweredHelpOrVersion(argc, argv, kUsage, kVersion)) return 0;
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
