#include "library/hosted_run.h"

#include <type_traits>

// The long jump of this platform (library/posix_run_end.h or
// library/windows_run_end.h), chosen by the build.
#include POINTLISTS_RUN_END_JUMP
#include "convexity/convexity.h"
#include "hull/hull.h"
#include "textfiles/point_list.h"
#include "textfiles/text_stream.h"

// EndRun's long jump passes over the run's frames without running a
// destructor: the state a run works on must have none to skip.
static_assert(std::is_trivially_destructible_v<GiftWrap> &&
              std::is_trivially_destructible_v<ConvexityCheck> &&
              std::is_trivially_destructible_v<TextStream> &&
              std::is_trivially_destructible_v<PointList>);

namespace {

using MainBlock = int (*)(int argc, const char* const* argv);

class LibraryHost final : public RunHost {
 public:
  explicit LibraryHost(HostedRunOutput& output) : output_(output) {}

  void WriteStandard(int fd, const char* bytes, size_t count) override {
    (fd == 1 ? output_.standardOutput : output_.standardError).append(bytes, count);
  }
  // Returned to the caller, never shown.
  bool ShowBox(const char* caption, const char* text) override {
    output_.boxShown = true;
    output_.boxCaption = caption;
    output_.boxText = text;
    return true;
  }
  // A long jump back to RunToEnd, where the process would exit: unwinding
  // an exception through the run's frames cost some 1.6 us a run, more
  // than all the rest of the library around the program's own work.
  [[noreturn]] void EndRun(int32_t status) override {
    endStatus_ = status;
    JumpToRunEnd(end_);
  }

  // The run's exit status, whether main returns or the run ends.
  int RunToEnd(MainBlock main, int argc, const char* const* argv) {
    if (MARK_RUN_END(end_) != 0) return endStatus_;
    return main(argc, argv);
  }

 private:
  HostedRunOutput& output_;
  RunEndMark end_;
  int32_t endStatus_ = 0;
};

// The thread's run frame pointed at the host and the directory for the
// scope, and its state cleared for the next run either way.
class HostedScope {
 public:
  HostedScope(RunHost& host, MemoryDirectory& directory)
      : directory_(directory), savedHost_(runHost) {
    runHost = &host;
    ResetRunState();
  }
  ~HostedScope() {
    ResetRunState();
    runHost = savedHost_;
  }
  HostedScope(const HostedScope&) = delete;
  HostedScope& operator=(const HostedScope&) = delete;

 private:
  UsingMemoryDirectory directory_;
  RunHost* savedHost_;
};

MainBlock MainBlockOf(pointlists_program program) {
  switch (program) {
    case POINTLISTS_PELVANE2: return Pelvane2Main;
    case POINTLISTS_TARVEL: return TarvelMain;
    case POINTLISTS_TARVELW: return TarvelwMain;
    case POINTLISTS_PROGRAM_RANGE: break;
  }
  return nullptr;
}

}  // namespace

const char* ProgramName(int program) {
  switch (program) {
    case POINTLISTS_PELVANE2: return "pelvane2";
    case POINTLISTS_TARVEL: return "tarvel";
    case POINTLISTS_TARVELW: return "tarvelw";
    default: return nullptr;
  }
}

void RunHosted(pointlists_program program, MemoryDirectory& directory, int argc,
               const char* const* argv, HostedRunOutput& output) {
  ThreadStateGuard guard;
  LibraryHost host(output);
  HostedScope scope(host, directory);
  // Each run starts on the storage of a fresh process: the storage of the
  // program that runs, the only storage it sees.
  if (program == POINTLISTS_PELVANE2)
    ClearPelvane2Storage();
  else
    ClearHullSolverStorage();
  output.exitStatus = host.RunToEnd(MainBlockOf(program), argc, argv);
}
