// The one long-lived driver of the program runs under Wine: a Wine start
// costs more than a program run, so every case of a comparison is run
// from here, in one process.
//   case_runner varied SEED COUNT DIR   write the build comparison's seeded
//                                       inputs, DIR\0.txt to DIR\COUNT-1.txt
//   case_runner run ROOT                run each case of ROOT\cases.txt, a
//                                       line "PROGRAM<TAB>CASE" each: the
//                                       program in ROOT\CASE, its standard
//                                       output kept in ROOT\CASE.out and its
//                                       exit status in ROOT\statuses.txt
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/varied_inputs.h"
#include "tests/windows/windows_runs.h"

namespace {

int WriteVaried(uint64_t seed, int count, const std::string& directory) {
  VariedInputs inputs(seed);
  for (int i = 0; i < count; ++i)
    WriteWholeFile(directory + "\\" + std::to_string(i) + ".txt", inputs.Next());
  return 0;
}

int RunCases(const std::string& root) {
  const std::string list = ReadWholeFile(root + "\\cases.txt");
  if (list == "<none>") return 2;
  std::string statuses;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string program = line.substr(0, tab), name = line.substr(tab + 1);
    WindowsOutcome run = RunProgram("\"" + program + "\"", root + "\\" + name);
    WriteWholeFile(root + "\\" + name + ".out", run.standardOutput);
    statuses += name + " " + std::to_string(run.exitStatus) + "\n";
  }
  WriteWholeFile(root + "\\statuses.txt", statuses);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "varied") == 0)
    return WriteVaried(strtoull(argv[2], nullptr, 10), atoi(argv[3]), argv[4]);
  if (argc == 3 && strcmp(argv[1], "run") == 0) return RunCases(argv[2]);
  return 2;
}
