#include "tests/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// The command words of the emulator that runs programs built for another
// machine (qemu-user, say), its path first, or none.
#ifndef PROGRAM_EMULATOR
#define PROGRAM_EMULATOR
#endif
// POINTLISTS_EMULATOR (blank-separated words) names another, for a test
// that runs another build's programs (node and web/run-node.mjs, say).
std::vector<std::string> EmulatorWords() {
  const char* words = getenv("POINTLISTS_EMULATOR");
  if (words == nullptr) return {PROGRAM_EMULATOR};
  std::vector<std::string> split;
  std::istringstream in(words);
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}
const std::vector<std::string> kEmulator = EmulatorWords();

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the child wrote; a report is a few dozen bytes, well within what a
// pipe holds, so the child never blocks on it before it ends.
std::string DrainPipe(int& fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  close(fd);
  fd = -1;
  return bytes;
}

int WaitBounded(pid_t child, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ExpectedReportShape(int number) {
  char text[32];
  snprintf(text, sizeof text, "Runtime error %3d at ", number);
  return text;
}

}  // namespace

Sandbox::Sandbox() {
  char pattern[] = "/tmp/pointlists-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  work_ = root_ + "/work";
  std::filesystem::create_directory(work_);
}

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

std::optional<std::string> Sandbox::Read(const std::string& name) const {
  if (!Exists(name)) return std::nullopt;
  return ReadWhole(Path(name));
}

bool Sandbox::Exists(const std::string& name) const {
  struct stat status {};
  return lstat(Path(name).c_str(), &status) == 0;
}

bool Sandbox::MakeFullDevice(const std::string& name) const {
  struct stat full {};
  if (stat("/dev/full", &full) != 0) return false;
  const std::string path = Path(name);
  if (mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) == 0) {
    // A file system mounted without devices keeps the node but not its use.
    int fd = open(path.c_str(), O_WRONLY);
    const bool refuses = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
    if (fd >= 0) close(fd);
    if (refuses) return true;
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
  return Wait(Start(program, options));
}

pid_t Sandbox::Start(const std::string& program, const RunOptions& options) const {
  // Pipes, not files: a file-size limit on the child must not touch them.
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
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
  pid_t child = fork();
  if (child != 0) {
    close(out[1]);
    close(err[1]);
    outputPipe_ = out[0];
    errorPipe_ = err[0];
    timeLimit_ = options.timeLimit;
    return child;
  }
  int in = open("/dev/null", O_RDONLY);
  int output = options.standardOutputPath.empty()
                   ? out[1]
                   : open(options.standardOutputPath.c_str(), O_WRONLY);
  if (in < 0 || output < 0 || chdir(work_.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(output, 1);
  dup2(err[1], 2);
  close(out[0]);
  close(err[0]);
  if (options.descriptorWithoutReader >= 0) {
    int unread[2];
    if (pipe(unread) != 0) _exit(126);
    dup2(unread[1], options.descriptorWithoutReader);
    close(unread[0]);
    close(unread[1]);
  }
  for (int fd : options.closedDescriptors) close(fd);
  if (options.fileSizeLimit >= 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execve(argv[0], argv.data(), options.environment.empty() ? environ : env.data());
  _exit(127);
}

ProgramOutcome Sandbox::Wait(pid_t child) const {
  ProgramOutcome outcome;
  outcome.exitStatus = WaitBounded(child, timeLimit_);
  outcome.standardOutput = DrainPipe(outputPipe_);
  outcome.standardError = DrainPipe(errorPipe_);
  return outcome;
}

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
  if (output.size() != 32) return false;
  if (output.compare(0, 21, ExpectedReportShape(number)) != 0) return false;
  for (int i = 21; i < 29; ++i) {
    char c = output[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  return output.compare(29, 3, std::string("\0\r\n", 3)) == 0;
}
