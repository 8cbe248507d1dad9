// Runs a built program in a fresh temporary directory and reports what it
// left behind: its exit status, its standard output and error, its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProgramOutcome {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string standardOutput;
  std::string standardError;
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

  // Runs program with the sandbox as its current directory and the given
  // environment ("NAME=value" entries; empty means the test's own).
  ProgramOutcome Run(const std::string& program,
                     const std::vector<std::string>& environment = {}) const;

 private:
  std::string root_;  // holds work/ and the captured output
  std::string work_;
};

// Runs program once on input (placed under inputName) and returns the
// outcome together with the result file (nothing when none was made).
struct ResultRun {
  ProgramOutcome outcome;
  std::optional<std::string> result;
};
ResultRun RunOnInput(const std::string& program, const std::string& inputName,
                     const std::string& input, const std::string& resultName);

// The 32 bytes of a console error report for number, with its location
// taken from the actual report (eight hexadecimal digits).
std::string ExpectedReportShape(int number);
bool IsConsoleReport(const std::string& output, int number);
