#include "library/hosted_run.h"

#include "convexity/convexity.h"
#include "hull/hull.h"

namespace {

// Thrown where the process would exit; nothing in the programs catches
// it, and it is no std::exception, so nothing that catches those would.
struct RunEnded {
  int32_t status;
};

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
  [[noreturn]] void EndRun(int32_t status) override { throw RunEnded{status}; }

 private:
  HostedRunOutput& output_;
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

using MainBlock = int (*)(int argc, const char* const* argv);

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

const char* ProgramName(pointlists_program program) {
  switch (program) {
    case POINTLISTS_PELVANE2: return "pelvane2";
    case POINTLISTS_TARVEL: return "tarvel";
    case POINTLISTS_TARVELW: return "tarvelw";
    case POINTLISTS_PROGRAM_RANGE: break;
  }
  return nullptr;
}

void RunHosted(pointlists_program program, MemoryDirectory& directory, int argc,
               const char* const* argv, HostedRunOutput& output) {
  ThreadStateGuard guard;
  LibraryHost host(output);
  HostedScope scope(host, directory);
  // Each run starts on the storage of a fresh process.
  ClearHullSolverStorage();
  ClearPelvane2Storage();
  try {
    output.exitStatus = MainBlockOf(program)(argc, argv);
  } catch (const RunEnded& ended) {
    output.exitStatus = ended.status;
  }
}
