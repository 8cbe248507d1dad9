// The programs run inside the caller's process: the thread's state set up
// for a run and given back afterwards, the run's ends caught, its
// standard streams and box kept.
//
// The run state is thread-local rather than a context handed down: the
// programs keep their static storage and every signature (IoCheck,
// ErrorStop and the stream calls reach it without an argument), so the
// library runs their code unchanged, and in the static programs a
// thread-local is as cheap as a global. Here it is in the dynamic TLS
// model, since Python loads the library with dlopen and its 12 KB of run
// state would not fit the static TLS that initial-exec needs; a function
// looks its block up once, and a 60-point hull costs the same through the
// shared library as linked from the archive (2.4-2.5 us each).
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "library/float_state.h"
#include "library/memory_directory.h"
#include "library/pointlists.h"
#include "runframe/run_frame.h"

// For the length of a call: the caller's errno and floating-point state
// kept and given back, the environment a process starts with set in
// their place, and no stop hook of the thread's own in the way.
class ThreadStateGuard {
 public:
  ThreadStateGuard() : savedErrno_(errno), savedHook_(errorStopHook) {
    SaveFloatState(savedFloat_);
    UseStartingFloatEnvironment(savedFloat_);
    errorStopHook = nullptr;
  }
  ~ThreadStateGuard() {
    errorStopHook = savedHook_;
    RestoreFloatState(savedFloat_);
    errno = savedErrno_;
  }
  ThreadStateGuard(const ThreadStateGuard&) = delete;
  ThreadStateGuard& operator=(const ThreadStateGuard&) = delete;

 private:
  int savedErrno_;
  ErrorStopHook savedHook_;
  FloatState savedFloat_;
};

struct HostedRunOutput {
  int exitStatus = 0;
  std::string standardOutput;
  std::string standardError;
  bool boxShown = false;
  std::string boxCaption;
  std::string boxText;
};

// Runs program's main block on directory with argv (argv[0] its name),
// in the calling thread; the directory holds the files afterwards.
// Throws std::bad_alloc when memory runs out.
void RunHosted(pointlists_program program, MemoryDirectory& directory, int argc,
               const char* const* argv, HostedRunOutput& output);

// The name a program goes by (argv[0]); null for a number that is no
// program, which is taken as an int so that none is undefined.
const char* ProgramName(int program);
