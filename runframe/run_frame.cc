#include "runframe/run_frame.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "arithmetic/extended.h"
#include "runframe/machine_context.h"

constinit thread_local int32_t exitStatus = 0;
constinit thread_local uint32_t errorLocation = 0;
constinit thread_local bool ReportToConsole = false;
constinit thread_local int32_t pendingIoError = 0;
constinit thread_local char errorText[kErrorTextLength + 1] = "Runtime error     at 00000000";
constinit thread_local RunHost* runHost = nullptr;

namespace {

constexpr char kInitialErrorText[] = "Runtime error     at 00000000";
constexpr int kNumberFirstPosition = 13;
constexpr int kNumberUnitsPosition = 16;
constexpr int kLocationFirstPosition = 21;
constexpr int kLocationLastPosition = 28;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kMessageCaption[] = "Error";

// The fault codes of the error table, in their own namespace: the error
// numbers of run_frame.h carry some of the same names.
namespace fault {
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kArrayBoundsExceeded = 0xC000008C;
constexpr uint32_t kFloatDenormalOperand = 0xC000008D;
constexpr uint32_t kFloatDivideByZero = 0xC000008E;
constexpr uint32_t kFloatInexactResult = 0xC000008F;
constexpr uint32_t kFloatInvalidOperation = 0xC0000090;
constexpr uint32_t kFloatOverflow = 0xC0000091;
constexpr uint32_t kFloatStackCheck = 0xC0000092;
constexpr uint32_t kFloatUnderflow = 0xC0000093;
constexpr uint32_t kIntegerDivideByZero = 0xC0000094;
constexpr uint32_t kIntegerOverflow = 0xC0000095;
constexpr uint32_t kPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kStackOverflow = 0xC00000FD;
constexpr uint32_t kControlCExit = 0xC000013A;
constexpr uint32_t kIllegalInstruction = 0xC000001D;  // not in the table
}  // namespace fault

struct FaultMapping {
  uint32_t faultCode;
  int32_t errorNumber;
};

// clang-format off
constexpr FaultMapping kFaultTable[] = {
    {fault::kAccessViolation,       216},
    {fault::kArrayBoundsExceeded,   201},
    {fault::kFloatDenormalOperand,  206},
    {fault::kFloatDivideByZero,     200},
    {fault::kFloatInexactResult,    207},
    {fault::kFloatInvalidOperation, 207},
    {fault::kFloatOverflow,         205},
    {fault::kFloatStackCheck,       207},
    {fault::kFloatUnderflow,        206},
    {fault::kIntegerDivideByZero,   200},
    {fault::kIntegerOverflow,       215},
    {fault::kPrivilegedInstruction, 218},
    {fault::kStackOverflow,         202},
    {fault::kControlCExit,          217},
};
// clang-format on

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

volatile sig_atomic_t stoppingInFaultHandler = 0;

// Set while the report of the stop under way is in the box library: a
// fault or an interrupt there ends the run with that report rather than
// with one of its own. The process that set it, since the library may
// show the box from a child of its own, which inherits the flag.
volatile sig_atomic_t reportBeingShown = 0;
volatile pid_t reportingProcess = 0;

// Subsystem start steps, each paired with a finish step.
struct RunStep {
  void (*start)();
  void (*finish)();
};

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

// A hosted run's descriptors and signals are the host's, left alone.
void StartDataFiles() {
  if (runHost == nullptr) {
    MakeStandardDescriptorsOpen();
    IgnoreWriteSignals();
  }
  InitFloatingPoint();
}

// Data files are the main block's own business: nothing is flushed here.
constexpr RunStep kRunSteps[] = {{StartDataFiles, nullptr}};
constinit thread_local int begunSteps = 0;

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

void WriteAll(int fd, const char* bytes, size_t count) {
  // Failures while reporting are ignored; the run ends all the same.
  while (count > 0) {
    ssize_t written = WriteStandardStream(fd, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

void ReportOnStandardError() {
  static constexpr char kPrefix[] = "Error: ";
  WriteAll(2, kPrefix, sizeof kPrefix - 1);
  WriteAll(2, errorText, kErrorTextLength);
  WriteAll(2, "\n", 1);
}

// The message of number and location, in text: kErrorTextLength characters
// and a zero byte, from the initial text each time.
void FillErrorText(char* text, int32_t number, uint32_t location) {
  memcpy(text, kInitialErrorText, sizeof kInitialErrorText);
  uint32_t value = static_cast<uint32_t>(number);
  int position = kNumberUnitsPosition;
  do {
    text[position--] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  position = kLocationLastPosition;
  do {
    text[position--] = kHexDigits[location % 16];
    location /= 16;
  } while (location != 0);
}

// A fault or interrupt while the box is up: the report is still the one
// being shown, said once, by the process that was showing it.
[[noreturn]] void EndWithReportBeingShown() {
  if (getpid() == reportingProcess) ReportOnStandardError();
  _exit(exitStatus);
}

// The box library outside the fault handler, guarded so that nothing in
// it can replace the report; false when no box could be shown.
bool ShowInBox() {
  reportingProcess = getpid();
  reportBeingShown = 1;
  bool shown = ShowMessageBox(kMessageCaption, errorText);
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

void InitFloatingPoint() { SetUpExtendedUnit(kFloatControlWord); }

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

void ResetRunState() {
  exitStatus = 0;
  errorLocation = 0;
  pendingIoError = 0;
  begunSteps = 0;
}

void StartRun() {
  if (runHost == nullptr) RegisterFaultHandler();
  for (const RunStep& step : kRunSteps) {
    ++begunSteps;  // a step that fails still counts as begun
    if (step.start != nullptr) step.start();
  }
  if (!ReportToConsole && runHost == nullptr) ShowReportHandedOver();
}

int32_t IoErrorNumber(int32_t pending) {
  int32_t number = pending & 0xFF;
  // A non-zero multiple of 256 would read as success.
  return number == 0 ? kUnknownFault : number;
}

uint32_t CodeLocation(const void* address) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(address) - ImageStart();
  uint32_t location = static_cast<uint32_t>(offset);
  return location != 0 ? location : 1;
}

void IoCheck() {
  if (pendingIoError == 0) return;
  ErrorStop(IoErrorNumber(pendingIoError), CodeLocation(__builtin_return_address(0)));
}

constinit thread_local ErrorStopHook errorStopHook = nullptr;

void ErrorStop(int32_t number, uint32_t location) {
  if (errorStopHook != nullptr) errorStopHook(number, location);
  errorLocation = location;
  exitStatus = number;
  FinishRun();
}

void ErrorStopAtCaller(int32_t number) {
  ErrorStop(number, CodeLocation(__builtin_return_address(0)));
}

void FinishRun() {
  if (errorLocation != 0) {
    BuildErrorText();
    ShowErrorText();
    errorLocation = 0;
  }
  while (begunSteps > 0) {
    --begunSteps;  // a finish step that fails is never run again
    const RunStep& step = kRunSteps[begunSteps];
    if (step.finish != nullptr) step.finish();
  }
  if (runHost == nullptr) WithdrawFaultHandler();
  EndProcess(exitStatus);
}

int32_t MapFaultToError(uint32_t faultCode) {
  for (const FaultMapping& mapping : kFaultTable)
    if (mapping.faultCode == faultCode) return mapping.errorNumber;
  return kUnknownFault;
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

void BuildErrorText() { FillErrorText(errorText, exitStatus, errorLocation); }

void ShowErrorText() {
  if (ReportToConsole) {
    WriteAll(1, errorText, kErrorTextLength + 1);
    WriteAll(1, "\r\n", 2);
    return;
  }
  if (runHost != nullptr) {
    if (!runHost->ShowBox(kMessageCaption, errorText)) ReportOnStandardError();
    return;
  }
  // Neither the box library nor its loader may run in a signal handler.
  if (stoppingInFaultHandler)
    RestartToShowReport(errorText);
  else if (ShowInBox())
    return;
  ReportOnStandardError();
}

bool ReadErrorText(const char* text, int32_t& number, uint32_t& location) {
  if (strnlen(text, kErrorTextLength + 1) != kErrorTextLength) return false;
  int32_t readNumber = 0;
  for (int p = kNumberFirstPosition; p <= kNumberUnitsPosition; ++p)
    if (text[p] >= '0' && text[p] <= '9') readNumber = readNumber * 10 + (text[p] - '0');
  uint32_t readLocation = 0;
  for (int p = kLocationFirstPosition; p <= kLocationLastPosition; ++p) {
    const char* digit = static_cast<const char*>(memchr(kHexDigits, text[p], 16));
    if (digit == nullptr) return false;
    readLocation = readLocation * 16 + static_cast<uint32_t>(digit - kHexDigits);
  }
  // No stop has the number 0: its run would end as a success.
  if (readNumber == 0 || readNumber > 255 || readLocation == 0) return false;
  // Whatever was read, only the text it gives back exactly is accepted.
  char rebuilt[kErrorTextLength + 1];
  FillErrorText(rebuilt, readNumber, readLocation);
  if (memcmp(rebuilt, text, kErrorTextLength + 1) != 0) return false;
  number = readNumber;
  location = readLocation;
  return true;
}

// Without the windowed report every report falls back to standard error.
__attribute__((weak)) bool ShowMessageBox(const char*, const char*) { return false; }
__attribute__((weak)) void RestartToShowReport(const char*) {}
__attribute__((weak)) void ShowReportHandedOver() {}
