// pelvane2: decides whether the polygon in "input1.txt" (its vertices in
// order) is convex, and writes "yes" or "no" to "output1.txt".
#include "convexity/convexity.h"
#include "datafiles/datafiles.h"

namespace {

constexpr char kInputName[] = "input1.txt";
constexpr char kOutputName[] = "output1.txt";

TextStream stream;
ConvexityCheck check;

}  // namespace

int main() {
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
