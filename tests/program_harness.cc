/*
 * Runs a program in a throwaway directory and gathers its exit status, standard output and
 * standard error, either as a child process or, when the library runner is chosen, by a call into
 * the library. Run and Start make that choice in the same way: RunsInProcess first, then
 * InProcessObstacle, with StartProcess as the way out when an obstacle is found. Wait takes what
 * Start returned, a process number or an in-process handle. A sandbox remembers one pair of pipes
 * and one time limit, so a started process has to be waited for before the next one starts in the
 * same sandbox.
 */
#include "tests/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#if POINTLISTS_IN_PROCESS_RUNNER
#include <gtest/gtest.h>

#include "library/pointlists_cxx.h"
#endif

namespace {

// The command words of the emulator that runs programs built for another
// machine (qemu-user, say), its path first, or none.
#ifndef PROGRAM_EMULATOR
#define PROGRAM_EMULATOR
#endif
// POINTLISTS_EMULATOR (blank-separated words) names another, for a test
// that runs another build's programs (node and web/run-node.mjs, say).
std::vector<std::string> EmulatorWords() {
  // A set variable replaces the built-in words altogether: "node web/run-node.mjs" gives two
  // words, and a blank value gives none, so programs are then executed directly. Quotes mean
  // nothing here, so a path with a blank in it would be split.
  const char* words = getenv("POINTLISTS_EMULATOR");
  if (words == nullptr) return {PROGRAM_EMULATOR};
  std::vector<std::string> split;
  std::istringstream in(words);
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}
// Read once at start-up, so later changes to the environment do not reach it. StartProcess puts
// pointers to these strings into argv, which is why they live as long as the program.
const std::vector<std::string> kEmulator = EmulatorWords();

// A file that cannot be opened yields an empty string, the same as an empty file; Sandbox::Read
// tells the two apart by asking Exists first.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the child wrote; a report is a few dozen bytes, well within what a
// pipe holds, so the child never blocks on it before it ends.
std::string DrainPipe(int& fd) {
  // Reads until end of file, which comes only when no write end is left open. StartProcess
  // therefore closes the parent's copies of the write ends; with one left open this loop would
  // block for good.
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  close(fd);
  // The number may be given to another file after the close, so it is forgotten here; a second
  // drain fails at once and returns an empty string.
  fd = -1;
  return bytes;
}

// Polls every millisecond, because waitpid has no time limit of its own. The result is the exit
// status, 0 to 255, or -1 for a child that ran out of time or was ended by a signal, so -1 cannot
// be confused with a real status.
int WaitBounded(pid_t child, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay behind as a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Numbers are padded on the left to three places, so up to 999 the text has 21 characters: 14 for
// "Runtime error ", 3 for the number, 4 for " at ". IsConsoleReport counts on that length.
std::string ExpectedReportShape(int number) {
  char text[32];
  snprintf(text, sizeof text, "Runtime error %3d at ", number);
  return text;
}

}  // namespace

Sandbox::Sandbox() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/pointlists-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  work_ = root_ + "/work";
  std::filesystem::create_directory(work_);
}

// A test may have taken permissions away from the working directory, and without them its entries
// could not be removed. Errors go into a variable because a destructor must not throw.
Sandbox::~Sandbox() {
  std::error_code ignored;
  std::filesystem::permissions(work_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

std::string Sandbox::Path(const std::string& name) const { return work_ + "/" + name; }

void Sandbox::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Nothing means that the name does not exist; an empty string means a file without bytes.
std::optional<std::string> Sandbox::Read(const std::string& name) const {
  if (!Exists(name)) return std::nullopt;
  return ReadWhole(Path(name));
}

bool Sandbox::Exists(const std::string& name) const {
  struct stat status {};
  // lstat looks at the name itself, so a symbolic link counts as existing even when its target
  // does not.
  return lstat(Path(name).c_str(), &status) == 0;
}

// Makes a name on which writes fail with ENOSPC: a device node of its own where the system permits
// one, otherwise a link to /dev/full. False means that neither could be had.
bool Sandbox::MakeFullDevice(const std::string& name) const {
  struct stat full {};
  if (stat("/dev/full", &full) != 0) return false;
  const std::string path = Path(name);
  if (mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) == 0) {
    // A file system mounted without devices keeps the node but not its use.
    int fd = open(path.c_str(), O_WRONLY);
    // Tries the node with one byte, since creating it does not prove that it can be used. errno is
    // read before close can change it.
    const bool refuses = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
    if (fd >= 0) close(fd);
    if (refuses) return true;
    // The name has to be free again, or symlink would fail with EEXIST.
    unlink(path.c_str());
  }
  return symlink("/dev/full", path.c_str()) == 0;
}

ProgramOutcome Sandbox::Run(const std::string& program,
                            const std::vector<std::string>& environment) const {
  RunOptions options;
  options.environment = environment;
  return Run(program, options);
}

ProgramOutcome Sandbox::Run(const std::string& program, const RunOptions& options) const {
  if (InProcessRunner() && RunsInProcess(program, options)) {
    // NoteNeedsProcess makes RunsInProcess answer false for the rest of this test, so the obstacle
    // is looked for and reported once and later runs go straight to a process.
    std::string reason = InProcessObstacle(options);
    if (reason.empty()) return RunInProcess(program, options);
    NoteNeedsProcess(reason);
  }
  return Wait(StartProcess(program, options));
}

// The result is meant for Wait on this same sandbox, which holds the pipes or the pending
// in-process run behind it.
pid_t Sandbox::Start(const std::string& program, const RunOptions& options) const {
  if (InProcessRunner() && RunsInProcess(program, options)) {
    std::string reason = InProcessObstacle(options);
    if (reason.empty()) return StartInProcess(program, options);
    NoteNeedsProcess(reason);
  }
  return StartProcess(program, options);
}

pid_t Sandbox::StartProcess(const std::string& program, const RunOptions& options) const {
  // Pipes, not files: a file-size limit on the child must not touch them.
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  // The emulator's words come first, so argv[0] is the emulator and the program's path becomes its
  // argument. A host program skips them and is executed itself.
  if (!options.hostProgram)
    for (const std::string& word : kEmulator) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : options.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : options.environment)
    env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  // Both argument arrays are complete before the fork. Other threads may exist, from
  // StartInProcess for one, and a child forked then must not allocate memory, as another thread
  // may have held the allocator's lock.
  pid_t child = fork();
  if (child != 0) {
    close(out[1]);
    close(err[1]);
    outputPipe_ = out[0];
    errorPipe_ = err[0];
    timeLimit_ = options.timeLimit;
    return child;
  }
  // A relative standardOutputPath is opened before chdir and so refers to the test's own
  // directory, while a relative program path is resolved by execve afterwards, from the working
  // directory.
  int in = open("/dev/null", O_RDONLY);
  int output = options.standardOutputPath.empty()
                   ? out[1]
                   : open(options.standardOutputPath.c_str(), O_WRONLY);
  // _exit leaves the buffers and exit handlers inherited from the test alone; exit would flush and
  // run them a second time. Status 126 marks a failed setup, 127 a failed execve.
  if (in < 0 || output < 0 || chdir(work_.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(output, 1);
  dup2(err[1], 2);
  close(out[0]);
  close(err[0]);
  // Once both original ends are closed, the duplicate is the only end left of this pipe, so a
  // write to it meets SIGPIPE or EPIPE. This follows the standard redirections, so that it can
  // replace one of them.
  if (options.descriptorWithoutReader >= 0) {
    int unread[2];
    if (pipe(unread) != 0) _exit(126);
    dup2(unread[1], options.descriptorWithoutReader);
    close(unread[0]);
    close(unread[1]);
  }
  // Comes after the redirections; closed any earlier, descriptors 0 to 2 would be opened again by
  // dup2.
  for (int fd : options.closedDescriptors) close(fd);
  // Zero is a real limit that forbids a file to grow at all; a negative value means none. The hard
  // limit is lowered too, so an unprivileged program cannot raise it again.
  if (options.fileSizeLimit >= 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // An empty list means the test's own environment is inherited, not that the program gets none.
  execve(argv[0], argv.data(), options.environment.empty() ? environ : env.data());
  _exit(127);
}

ProgramOutcome Sandbox::Wait(pid_t child) const {
  // get() blocks until the thread has finished; timeLimit_ is applied to processes only. The
  // handle is erased afterwards, so it can be waited for once.
  if (auto running = inProcessRuns_.find(child); running != inProcessRuns_.end()) {
    ProgramOutcome outcome = running->second.get();
    inProcessRuns_.erase(running);
    return outcome;
  }
  ProgramOutcome outcome;
  outcome.exitStatus = WaitBounded(child, timeLimit_);
  outcome.standardOutput = DrainPipe(outputPipe_);
  outcome.standardError = DrainPipe(errorPipe_);
  return outcome;
}

// The result is read while the sandbox still exists, as its files vanish on return. It is nothing
// when the program left no file of that name.
ResultRun RunOnInput(const std::string& program, const std::string& inputName,
                     const std::string& input, const std::string& resultName) {
  Sandbox sandbox;
  sandbox.Write(inputName, input);
  ResultRun run;
  run.outcome = sandbox.Run(program);
  run.result = sandbox.Read(resultName);
  return run;
}

bool UnderEmulator() { return !kEmulator.empty(); }

bool IsConsoleReport(const std::string& output, int number) {
  // 21 characters of text, 8 of location, then NUL, CR and LF make 32. The location must be
  // upper-case hexadecimal digits, but its value is not compared.
  if (output.size() != 32) return false;
  if (output.compare(0, 21, ExpectedReportShape(number)) != 0) return false;
  for (int i = 21; i < 29; ++i) {
    char c = output[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  // The length is given because the text begins with a NUL, at which a plain C string would end.
  return output.compare(29, 3, std::string("\0\r\n", 3)) == 0;
}

// ---- The in-process runner ---------------------------------------------

#if !POINTLISTS_IN_PROCESS_RUNNER
// A build without the library (WebAssembly) has only processes.
bool InProcessRunner() { return false; }
// Run and Start ask InProcessRunner first and get false, so they do not reach these; the
// definitions let both compile unchanged.
bool Sandbox::RunsInProcess(const std::string&, const RunOptions&) const { return false; }
std::string Sandbox::InProcessObstacle(const RunOptions&) const { return {}; }
void Sandbox::NoteNeedsProcess(const std::string&) const {}
ProgramOutcome Sandbox::RunInProcess(const std::string&, const RunOptions&) const { return {}; }
pid_t Sandbox::StartInProcess(const std::string&, const RunOptions&) const { return -1; }
#else
bool InProcessRunner() {
  static const bool chosen = [] {
    const char* runner = getenv("POINTLISTS_RUNNER");
    return runner != nullptr && std::string(runner) == "library";
  }();
  return chosen;
}

namespace {

// Goes by the last part of the path alone. RunInProcess dereferences the result unchecked, relying
// on RunsInProcess having turned away names that give nothing.
std::optional<pointlists::Program> LibraryProgram(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename();
  if (name == "pelvane2") return pointlists::Program::kPelvane2;
  if (name == "tarvel") return pointlists::Program::kTarvel;
  if (name == "tarvelw") return pointlists::Program::kTarvelw;
  return std::nullopt;
}

// Variables that change what a program does: the display its box goes
// to, and the loader's.
bool IsLockedElsewhere(const std::filesystem::path& path) {
  // flock locks belong to an open file, not to a process, so a lock held by the test itself
  // through another descriptor is noticed too. Closing the descriptor gives up the lock if this
  // attempt obtained it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return locked;
}

// The "=" keeps longer names such as DISPLAY_X=1 from matching, while "LD_" covers the whole
// family. DISPLAY= with an empty value counts as well.
bool ChangesTheRun(const std::string& entry) {
  return entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
         entry.starts_with("LD_");
}

}  // namespace

namespace {

// The test that needed a process last; its later runs are processes too,
// so that what it compares (a stop's location, say) comes from one kind.
std::string TestNeedingProcess() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
}
std::mutex testNeedingProcessLock;
std::string testNeedingProcess;

}  // namespace

bool Sandbox::RunsInProcess(const std::string& program, const RunOptions& options) const {
  // Another build's programs (through an emulator) and the host's own
  // stay processes, and so does anything that is none of the three.
  if (options.hostProgram || getenv("POINTLISTS_EMULATOR") != nullptr ||
      !LibraryProgram(program).has_value())
    return false;
  std::lock_guard<std::mutex> hold(testNeedingProcessLock);
  // The empty check comes first because outside a test TestNeedingProcess also returns an empty
  // string, which would equal the initial value and force a process. A test of another name goes
  // back to the library.
  return testNeedingProcess.empty() || testNeedingProcess != TestNeedingProcess();
}

// Looks for circumstances that a run on copied bytes would not feel, and returns the first as a
// reason, or an empty string when it finds none.
std::string Sandbox::InProcessObstacle(const RunOptions& options) const {
  for (const std::string& entry : options.environment)
    if (ChangesTheRun(entry)) return "the run's environment sets " + entry;
  if (!options.standardOutputPath.empty())
    return "standard output is " + options.standardOutputPath + ", not a pipe";
  struct stat work {
  }, root{};
  // A mount on the working directory shows as a device number different from its parent's.
  if (stat(work_.c_str(), &work) != 0 || stat(root_.c_str(), &root) != 0 ||
      work.st_dev != root.st_dev)
    return "the working directory is a file system of its own";
  for (const auto& entry : std::filesystem::directory_iterator(work_)) {
    // symlink_status does not follow links, so a link to /dev/full is caught here; RunInProcess
    // would otherwise try to read it whole, and it never ends.
    const auto type = entry.symlink_status().type();
    if (type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::directory)
      return "the working directory holds " + entry.path().filename().string() +
             ", neither a file nor a directory";
    // RunInProcess passes a directory on as a bare name, so what it contains would be lost.
    if (type == std::filesystem::file_type::directory && !std::filesystem::is_empty(entry.path()))
      return "the working directory holds a directory that is not empty";
    if (type == std::filesystem::file_type::regular && IsLockedElsewhere(entry.path()))
      return entry.path().filename().string() + " is locked by another open file";
  }
  return {};
}

pid_t Sandbox::StartInProcess(const std::string& program, const RunOptions& options) const {
  // Beyond any process number Linux gives (pid_max is at most 2^22), so
  // that a test's kill() on it can reach nothing.
  static std::atomic<pid_t> nextHandle{pid_t{1} << 30};
  const pid_t handle = nextHandle++;
  // Program and options are copied into the task, but the sandbox is captured by pointer, so it
  // has to stay in place until Wait has collected the run.
  inProcessRuns_.emplace(handle, std::async(std::launch::async, [this, program, options] {
                           return RunInProcess(program, options);
                         }));
  return handle;
}

void Sandbox::NoteNeedsProcess(const std::string& reason) const {
  // Marks the test skipped in this mode and lets it go on with the
  // program as a process, so that its own checks still hold.
  {
    std::lock_guard<std::mutex> hold(testNeedingProcessLock);
    testNeedingProcess = TestNeedingProcess();
  }
  // Recorded through the macro beneath GTEST_SKIP, because GTEST_SKIP itself would return from
  // this function.
  GTEST_MESSAGE_AT_(__FILE__, __LINE__, ("needs the program as a process: " + reason).c_str(),
                    ::testing::TestPartResult::kSkip);
}

// Copies the working directory into memory, lets the library run on the copy, then writes back
// what changed, so that Read and Exists see the same results as after a process.
ProgramOutcome Sandbox::RunInProcess(const std::string& program, const RunOptions& options) const {
  pointlists::Directory files;
  for (const auto& entry : std::filesystem::directory_iterator(work_)) {
    const std::string name = entry.path().filename();
    if (entry.is_directory())
      files.emplace(name, pointlists::kDirectory);
    else
      files.emplace(name, pointlists::Entry{ReadWhole(entry.path()), false});
  }
  pointlists::RunOptions runOptions;
  runOptions.arguments = options.arguments;
  runOptions.fileSizeLimit = options.fileSizeLimit;
  pointlists::RunResult result = pointlists::Run(*LibraryProgram(program), files, runOptions);
  for (const auto& [name, entry] : result.files) {
    if (entry.isDirectory) continue;
    auto before = files.find(name);
    // An input that comes back with equal bytes is left alone on disk; a new name or changed bytes
    // are written.
    if (before != files.end() && before->second == entry) continue;
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << entry.bytes;
  }
  ProgramOutcome outcome;
  outcome.exitStatus = result.exitStatus;
  outcome.standardOutput = result.standardOutput;
  outcome.standardError = result.standardError;
  // The tests run the windowed build with no display, where its report
  // goes to standard error.
  if (result.messageBox) outcome.standardError += "Error: " + result.messageBox->text + "\n";
  return outcome;
}
#endif
