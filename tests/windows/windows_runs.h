// Starting a built program under Windows itself (or Wine) and reading
// what it left: its exit status and standard output, from a directory of
// its own. Shared by the Windows test programs.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

struct WindowsOutcome {
  DWORD exitStatus = 0xFFFFFFFF;  // not started, or killed past the time limit
  std::string standardOutput;
};

// A fresh directory under the temporary folder, its path without a
// trailing separator.
inline std::string FreshDirectory(const char* prefix) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  static unsigned serial = 0;
  for (;;) {
    std::string path = std::string(base) + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++serial);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The file's bytes, or "<none>" when it cannot be opened.
inline std::string ReadWholeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<none>";
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Room for all a program writes, so that it never waits for the reader.
constexpr DWORD kPipeBufferSize = 1 << 16;
constexpr int kStartAttempts = 3;

// Runs program (with its arguments, one command line) in directory with
// standard output on a pipe; flags go to CreateProcessA.
inline WindowsOutcome RunProgram(const std::string& commandLine, const std::string& directory,
                                 DWORD flags = 0, DWORD timeLimitMs = 60000) {
  WindowsOutcome outcome;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, kPipeBufferSize)) return outcome;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = INVALID_HANDLE_VALUE;
  start.hStdOutput = writeEnd;
  start.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  // Wine under load now and then fails a start that the next try makes:
  // what is compared is the program's run, not the start.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             directory.c_str(), &start, &process);
  }
  CloseHandle(writeEnd);
  if (started) {
    // The end of the pipe is not waited for: a process the program starts
    // (Wine's desktop, at a first box) can inherit it and keep it open.
    if (WaitForSingleObject(process.hProcess, timeLimitMs) != WAIT_OBJECT_0)
      TerminateProcess(process.hProcess, 0xFFFFFFFF);
    GetExitCodeProcess(process.hProcess, &outcome.exitStatus);
    char chunk[4096];
    DWORD waiting = 0, got = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
           ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
      outcome.standardOutput.append(chunk, got);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return outcome;
}

// A console report of number: the text, its zero byte, CR LF, and a
// location of eight upper-case hex digits.
inline bool IsConsoleReport(const std::string& output, int number) {
  char expected[32];
  snprintf(expected, sizeof expected, "Runtime error %3d at ", number);
  if (output.size() != 32 || output.compare(0, 21, expected) != 0) return false;
  for (int i = 21; i < 29; ++i)
    if (!strchr("0123456789ABCDEF", output[i]) || output[i] == '\0') return false;
  return output.compare(29, 3, std::string("\0\r\n", 3)) == 0 && output.substr(21, 8) != "00000000";
}
