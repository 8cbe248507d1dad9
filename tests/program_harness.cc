#include "tests/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr auto kRunTimeLimit = std::chrono::seconds(20);

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int WaitBounded(pid_t child) {
  auto deadline = std::chrono::steady_clock::now() + kRunTimeLimit;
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

ProgramOutcome Sandbox::Run(const std::string& program,
                            const std::vector<std::string>& environment) const {
  std::string outPath = root_ + "/stdout", errPath = root_ + "/stderr";
  pid_t child = fork();
  if (child == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(work_.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (environment.empty()) {
      execv(program.c_str(), argv);
    } else {
      execve(program.c_str(), argv, env.data());
    }
    _exit(127);
  }
  ProgramOutcome outcome;
  outcome.exitStatus = WaitBounded(child);
  outcome.standardOutput = ReadWhole(outPath);
  outcome.standardError = ReadWhole(errPath);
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

std::string ExpectedReportShape(int number) {
  char text[32];
  snprintf(text, sizeof text, "Runtime error %3d at ", number);
  return text;
}

bool IsConsoleReport(const std::string& output, int number) {
  if (output.size() != 32) return false;
  if (output.compare(0, 21, ExpectedReportShape(number)) != 0) return false;
  for (int i = 21; i < 29; ++i) {
    char c = output[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  return output.compare(29, 3, std::string("\0\r\n", 3)) == 0;
}
