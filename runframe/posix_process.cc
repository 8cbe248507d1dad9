// The run frame on Linux and the other POSIX systems: the fault handler
// on signals, the standard descriptors and write signals at start-up, the
// windowed report through the box library (message_box.cc) and the end
// through exit or _exit.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "runframe/fault_codes.h"
#include "runframe/machine_context.h"
#include "runframe/process_platform.h"
#include "runframe/run_frame.h"

volatile sig_atomic_t stoppingInFaultHandler = 0;

namespace {

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGINT};

// A location for a fault outside the image (in the C library or the vDSO,
// say, as when a signal comes during a system call): FF0000 and the signal
// number in the low byte (FF000002, FF00000B), so that it can never be
// mistaken for an offset.
constexpr uint32_t kOutsideImageLocation = 0xFF000000;

// Faults are handled on a stack of their own so that a stack overflow
// can still be reported.
#if POINTLISTS_FAULT_SIGNALS
constexpr size_t kFaultStackSize = 64 * 1024;
alignas(16) char faultStack[kFaultStackSize];
#endif

// A segmentation fault this close to the stack pointer is taken as the
// stack running into its guard.
constexpr uintptr_t kStackGuardReach = 1024 * 1024;

// Set while the report of the stop under way is in the box library: a
// fault or an interrupt there ends the run with that report rather than
// with one of its own. The process that set it, since the library may
// show the box from a child of its own, which inherits the flag.
volatile sig_atomic_t reportBeingShown = 0;
volatile pid_t reportingProcess = 0;

void MakeStandardDescriptorsOpen() {
  // A data file must never become descriptor 1 and receive a message.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int opened = open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) close(opened);
    }
  }
}

void IgnoreWriteSignals() {
  // A closed pipe or a file-size limit becomes an error number (32, 27).
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool InsideImage(uintptr_t address) { return address >= ImageStart() && address < ImageEnd(); }

bool IsStackOverflow(uintptr_t faultAddress, uintptr_t stackPointer) {
  uintptr_t distance =
      faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
  return distance < kStackGuardReach;
}

uint32_t FaultCodeOfSignal(int sig, const siginfo_t& info, uintptr_t stackPointer) {
  switch (sig) {
    case SIGSEGV:
      return IsStackOverflow(reinterpret_cast<uintptr_t>(info.si_addr), stackPointer)
                 ? fault::kStackOverflow
                 : fault::kAccessViolation;
    case SIGBUS: return fault::kAccessViolation;
    case SIGILL:
      return info.si_code == ILL_PRVOPC ? fault::kPrivilegedInstruction
                                        : fault::kIllegalInstruction;
    case SIGINT: return fault::kControlCExit;
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return fault::kIntegerDivideByZero;
        case FPE_INTOVF: return fault::kIntegerOverflow;
        case FPE_FLTDIV: return fault::kFloatDivideByZero;
        case FPE_FLTOVF: return fault::kFloatOverflow;
        case FPE_FLTUND: return fault::kFloatUnderflow;
        case FPE_FLTRES: return fault::kFloatInexactResult;
        case FPE_FLTINV: return fault::kFloatInvalidOperation;
        case FPE_FLTSUB: return fault::kArrayBoundsExceeded;
        default: return 0;
      }
    default: return 0;
  }
}

// A fault or interrupt while the box is up: the report is still the one
// being shown, said once, by the process that was showing it.
[[noreturn]] void EndWithReportBeingShown() {
  if (getpid() == reportingProcess) ReportOnStandardError();
  _exit(exitStatus);
}

// The box library outside the fault handler, guarded so that nothing in
// it can replace the report; false when no box could be shown.
bool ShowInBox(const char* caption, const char* text) {
  reportingProcess = getpid();
  reportBeingShown = 1;
  bool shown = ShowMessageBox(caption, text);
  // The report is out, or about to be on standard error: a Ctrl-C now
  // would only repeat it or put another in its place.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  reportBeingShown = 0;
  return shown;
}

}  // namespace

// The platform's fault handler: turns a signal into an error stop.
void FaultHandler(int signal, siginfo_t* info, void* context);

void PrepareProcess() {
  MakeStandardDescriptorsOpen();
  IgnoreWriteSignals();
}

void RegisterFaultHandler() {
#if POINTLISTS_FAULT_SIGNALS
  stack_t alternate{};
  alternate.ss_sp = faultStack;
  alternate.ss_size = kFaultStackSize;
  sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = FaultHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&action.sa_mask);
  for (int sig : kHandledSignals) sigaction(sig, &action, nullptr);
#endif
}

void WithdrawFaultHandler() {
  for (int sig : kHandledSignals) signal(sig, SIG_DFL);
}

ssize_t WriteStandardStream(int fd, const void* bytes, size_t count) {
  if (runHost == nullptr) return write(fd, bytes, count);
  runHost->WriteStandard(fd, static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

void EndProcess(int status) {
  if (runHost != nullptr) runHost->EndRun(status);
  if (stoppingInFaultHandler) _exit(status);
  exit(status);
}

// A signal handler: all it reaches must be async-signal-safe. The whole
// chain, in order:
//  - while a report is in the box library (EndWithReportBeingShown):
//    getpid, write, _exit;
//  - otherwise the unit's set-up (x87 fninit and fldcw; no call), the
//    tests' errorStopHook when one is set, and FinishRun: memcpy
//    (FillErrorText); the console report's write, or in the windowed
//    build RestartToShowReport (strncmp, strlen and reads of environ,
//    open, read, memcmp, close, memcpy, fexecve: see message_box.cc)
//    and, when it returns, write;
//    the finish steps (none has one yet); signal (WithdrawFaultHandler);
//    _exit (EndProcess).
void FaultHandler(int sig, siginfo_t* info, void* context) {
  if (reportBeingShown) EndWithReportBeingShown();
  stoppingInFaultHandler = 1;
  InitFloatingPoint();
  const mcontext_t& machine = static_cast<ucontext_t*>(context)->uc_mcontext;
  const uintptr_t instruction = InterruptedInstruction(machine);
  const uintptr_t stackPointer = InterruptedStackPointer(machine);
  int32_t number = MapFaultToError(FaultCodeOfSignal(sig, *info, stackPointer));
  uint32_t location = InsideImage(instruction)
                          ? CodeLocation(reinterpret_cast<const void*>(instruction))
                          : kOutsideImageLocation | static_cast<uint32_t>(sig);
  ErrorStop(number, location);
}

void ShowWindowedReport(const char* caption, const char* text) {
  // Neither the box library nor its loader may run in a signal handler.
  if (stoppingInFaultHandler)
    RestartToShowReport(text);
  else if (ShowInBox(caption, text))
    return;
  ReportOnStandardError();
}

// Without the windowed report every report falls back to standard error.
__attribute__((weak)) bool ShowMessageBox(const char*, const char*) { return false; }
__attribute__((weak)) void RestartToShowReport(const char*) {}
__attribute__((weak)) void ShowReportHandedOver() {}
