// Runs a built program in a fresh temporary directory and reports what it
// left behind: its exit status, its standard output and error, its files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramOutcome {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string standardOutput;
  std::string standardError;
};

struct RunOptions {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // "NAME=value"; empty: the test's own
  long fileSizeLimit = -1;               // bytes, for RLIMIT_FSIZE; -1: none
  bool hostProgram = false;              // a program of the host: no emulator
  // A file opened as standard output instead of the pipe ("/dev/full",
  // say); empty: the pipe, which standardOutput then holds.
  std::string standardOutputPath;
  // A descriptor (1 or 2) that is a pipe whose reader has gone, as when
  // the program's output is piped into a command that has ended.
  int descriptorWithoutReader = -1;
  // Descriptors closed before the program starts, as a careless parent
  // may leave them.
  std::vector<int> closedDescriptors;
  // Past this the program is killed and its exit status is -1.
  std::chrono::seconds timeLimit = std::chrono::seconds(20);
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::string Path(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // A device at name that refuses every write for want of room, as
  // /dev/full does: a node of its own where this process may make one,
  // since the programs lock their result and runs at once that all lock
  // /dev/full itself refuse each other; else a link to /dev/full.
  bool MakeFullDevice(const std::string& name) const;

  // Runs program with the sandbox as its current directory and the given
  // environment ("NAME=value" entries; empty means the test's own).
  ProgramOutcome Run(const std::string& program,
                     const std::vector<std::string>& environment = {}) const;
  ProgramOutcome Run(const std::string& program, const RunOptions& options) const;

  // The same in two halves, for a test that acts while the program runs.
  pid_t Start(const std::string& program, const RunOptions& options = {}) const;
  ProgramOutcome Wait(pid_t child) const;

 private:
  pid_t StartProcess(const std::string& program, const RunOptions& options) const;
  // The in-process runner: which runs it takes, why one needs a process
  // (empty when none), and the run itself on the directory's files.
  bool RunsInProcess(const std::string& program, const RunOptions& options) const;
  std::string InProcessObstacle(const RunOptions& options) const;
  void NoteNeedsProcess(const std::string& reason) const;
  ProgramOutcome RunInProcess(const std::string& program, const RunOptions& options) const;
  // Start's in-process form: the run on a thread of its own, which Wait
  // joins; its handle is no process number.
  pid_t StartInProcess(const std::string& program, const RunOptions& options) const;
  mutable std::map<pid_t, std::future<ProgramOutcome>> inProcessRuns_;

  std::string root_;  // holds work/
  std::string work_;
  mutable int outputPipe_ = -1;  // of the program started last
  mutable int errorPipe_ = -1;
  mutable std::chrono::seconds timeLimit_{};
};

// Runs program once on input (placed under inputName) and returns the
// outcome together with the result file (nothing when none was made).
struct ResultRun {
  ProgramOutcome outcome;
  std::optional<std::string> result;
};
ResultRun RunOnInput(const std::string& program, const std::string& inputName,
                     const std::string& input, const std::string& resultName);

// Whether POINTLISTS_RUNNER=library chose the in-process runner: the three
// programs then run through the library's pointlists::Run on the
// sandbox's files instead of as processes, and a run that needs a real
// process (a test acting while it runs, a device or link in its
// directory, an environment that changes it) marks the test skipped and
// runs as a process all the same.
bool InProcessRunner();

// Whether the programs run under an emulator (qemu-user, say).
bool UnderEmulator();

// Whether output is the 32-byte console report of number: the text with
// any eight upper-case hexadecimal digits as location, a zero byte, CR LF.
bool IsConsoleReport(const std::string& output, int number);
