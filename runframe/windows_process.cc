// The run frame on Windows: the fault handler as the first vectored
// handler for faults and the top-level filter for anything else, Ctrl-C through the console's
// control handler, the console report through the standard-output handle, the box through
// MessageBoxA and the end through ExitProcess. The mask override's keyboard and registry calls are
// behind MachineSettingCalls.
#include <windows.h>

#include <cerrno>

#include "runframe/fault_codes.h"
#include "runframe/machine_context.h"
#include "runframe/mask_override.h"
#include "runframe/process_platform.h"
#include "runframe/run_frame.h"

volatile sig_atomic_t stoppingInFaultHandler = 0;

namespace {

// The machine-wide setting of the mask override, under HKEY_LOCAL_MACHINE.
constexpr char kMaskSettingKey[] = "SOFTWARE\\Pointlists\\FloatingPoint";
constexpr char kMaskSettingValue[] = "ExceptionMasks";
constexpr DWORD kMaskSettingSize = 4;

// What a stack overflow leaves the thread: the guarantee beyond its guard
// page, enough to move to the reserve stack, where the report is made.
constexpr ULONG kStackKeptForReport = 16 * 1024;
constexpr size_t kReserveStackSize = 256 * 1024;
alignas(16) char reserveStack[kReserveStackSize];
EXCEPTION_RECORD overflowRecord;
CONTEXT overflowContext;
PVOID faultCatcher = nullptr;
constexpr DWORD kErrorSeverity = 0xC0000000;

// The location of a fault or an interrupt outside the image, FF000000 and
// a low byte that can never be an address in it: 02 for the Ctrl-C (the
// interrupt's number on Linux too), 0B for a fault.
constexpr uint32_t kOutsideImageLocation = 0xFF000000;
constexpr uint32_t kInterruptOutsideImage = kOutsideImageLocation | 0x02;
constexpr uint32_t kFaultOutsideImage = kOutsideImageLocation | 0x0B;

LPTOP_LEVEL_EXCEPTION_FILTER filterBefore = nullptr;
HANDLE mainThread = nullptr;
// The main thread's ReportToConsole, for the control handler's own thread.
bool consoleRun = false;

int KeyboardType(int selector) { return GetKeyboardType(selector); }

bool OpenMaskSetting(void** key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMaskSettingKey, 0, KEY_QUERY_VALUE, &opened) !=
      ERROR_SUCCESS)
    return false;
  *key = opened;
  return true;
}

bool ReadMaskSetting(void* key, uint32_t* value) {
  DWORD size = kMaskSettingSize;
  BYTE bytes[kMaskSettingSize];
  if (RegQueryValueExA(static_cast<HKEY>(key), kMaskSettingValue, nullptr, nullptr, bytes, &size) !=
          ERROR_SUCCESS ||
      size != kMaskSettingSize)
    return false;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

void CloseMaskSetting(void* key) { RegCloseKey(static_cast<HKEY>(key)); }

constexpr MachineSettingCalls kMachineSettingCalls = {
    KeyboardType,
    OpenMaskSetting,
    ReadMaskSetting,
    CloseMaskSetting,
};

uint32_t LocationOf(uintptr_t instruction, uint32_t outside) {
  bool inside = instruction >= ImageStart() && instruction < ImageEnd();
  return inside ? CodeLocation(reinterpret_cast<const void*>(instruction)) : outside;
}

// The platform's own handling first. UnhandledExceptionFilter would call
// the process's top-level filter, this one, again, so none is set while
// it is asked; nor the C runtime's that this one replaced, which is no
// part of the platform and on 64 bits resumes some faults (an integer
// overflow, say) as if nothing had happened.
LONG WINAPI FaultHandler(EXCEPTION_POINTERS* fault) {
  SetUnhandledExceptionFilter(nullptr);
  if (UnhandledExceptionFilter(fault) == EXCEPTION_CONTINUE_SEARCH)
    return EXCEPTION_CONTINUE_SEARCH;
  stoppingInFaultHandler = 1;
  InitFloatingPoint();
  const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
  ErrorStop(MapFaultToError(record.ExceptionCode),
            LocationOf(reinterpret_cast<uintptr_t>(record.ExceptionAddress), kFaultOutsideImage));
}

// On the reserve stack: the overflow goes the way of every fault, and when
// the platform's answer declines it, the process ends as an unhandled
// fault's does, with the code as its status.
void ReportStackOverflow() {
  EXCEPTION_POINTERS fault{&overflowRecord, &overflowContext};
  FaultHandler(&fault);
  TerminateProcess(GetCurrentProcess(), overflowRecord.ExceptionCode);
}

// The first handler to see a fault, ahead of the frames: the C runtime
// wraps main in a filter of its own, which on 64 bits resumes some faults
// (an integer overflow, say) as if nothing had happened. Only faults, the
// codes of error severity, are taken; a stack overflow is only kept, and
// the thread moved to the reserve stack, while the exhausted one still
// has room for this.
LONG WINAPI CatchFault(EXCEPTION_POINTERS* fault) {
  const DWORD code = fault->ExceptionRecord->ExceptionCode;
  if ((code & kErrorSeverity) != kErrorSeverity) return EXCEPTION_CONTINUE_SEARCH;
  if (code != EXCEPTION_STACK_OVERFLOW) return FaultHandler(fault);
  overflowRecord = *fault->ExceptionRecord;
  overflowContext = *fault->ContextRecord;
  ContinueIn(*fault->ContextRecord, ReportStackOverflow, reserveStack + kReserveStackSize);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Runs on a thread of its own, which the console starts: the run stops
// there, at the main thread's instruction, with that thread held.
BOOL WINAPI ConsoleControlHandler(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  SuspendThread(mainThread);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  uintptr_t instruction =
      GetThreadContext(mainThread, &context) ? InterruptedInstruction(context) : 0;
  ReportToConsole = consoleRun;
  stoppingInFaultHandler = 1;
  ErrorStop(MapFaultToError(fault::kControlCExit), LocationOf(instruction, kInterruptOutsideImage));
}

struct BoxRequest {
  const char* caption;
  const char* text;
};

DWORD WINAPI ShowBoxOnThisThread(void* argument) {
  const auto* request = static_cast<const BoxRequest*>(argument);
  MessageBoxA(nullptr, request->text, request->caption, 0);
  return 0;
}

}  // namespace

void PrepareProcess() {
  // A fault is this program's to report: no crash dialog, no box asking
  // for a disk, from the platform.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  runControlWord = ControlWordWithMaskOverride(kFloatControlWord, kMachineSettingCalls);
}

void RegisterFaultHandler() {
  ULONG kept = kStackKeptForReport;
  SetThreadStackGuarantee(&kept);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  consoleRun = ReportToConsole;
  filterBefore = SetUnhandledExceptionFilter(FaultHandler);
  faultCatcher = AddVectoredExceptionHandler(1, CatchFault);
  SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
}

void WithdrawFaultHandler() {
  SetConsoleCtrlHandler(ConsoleControlHandler, FALSE);
  if (faultCatcher != nullptr) RemoveVectoredExceptionHandler(faultCatcher);
  faultCatcher = nullptr;
  SetUnhandledExceptionFilter(filterBefore);
}

ssize_t WriteStandardStream(int fd, const void* bytes, size_t count) {
  if (runHost != nullptr) {
    runHost->WriteStandard(fd, static_cast<const char*>(bytes), count);
    return static_cast<ssize_t>(count);
  }
  HANDLE stream = GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD written = 0;
  if (!WriteFile(stream, bytes, static_cast<DWORD>(count), &written, nullptr)) {
    DWORD error = GetLastError();
    errno = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE : EIO;
    return -1;
  }
  return static_cast<ssize_t>(written);
}

void EndProcess(int status) {
  if (runHost != nullptr) runHost->EndRun(status);
  ExitProcess(static_cast<UINT>(status));
}

// MessageBoxA with no owner and style 0, which returns when the box is
// dismissed. From the fault handler it runs on a fresh thread: the
// faulting one may have only the stack kept for the report.
void ShowWindowedReport(const char* caption, const char* text) {
  BoxRequest request{caption, text};
  if (!stoppingInFaultHandler) {
    ShowBoxOnThisThread(&request);
    return;
  }
  HANDLE thread = CreateThread(nullptr, 0, ShowBoxOnThisThread, &request, 0, nullptr);
  if (thread == nullptr) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// The report is shown where it arises: no start hands one over.
void ShowReportHandedOver() {}
