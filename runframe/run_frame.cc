/*
 * Takes a run from its start steps to its end, and turns an error number and a code location into
 * the report. A stop records both in thread-local state and goes on to FinishRun, which an
 * ordinary end shares: it shows a report if a location is set, runs the finish steps of what was
 * begun, and ends the process or the hosted run. The platform's part is reached through
 * process_platform.h, and runHost decides at each point whether the host takes its place.
 */
#include "runframe/run_frame.h"

#include <cstring>

#include "arithmetic/extended.h"
#include "runframe/fault_codes.h"
#include "runframe/machine_context.h"
#include "runframe/process_platform.h"

constinit thread_local int32_t exitStatus = 0;
constinit thread_local uint32_t errorLocation = 0;
constinit thread_local bool ReportToConsole = false;
constinit thread_local int32_t pendingIoError = 0;
constinit thread_local char errorText[kErrorTextLength + 1] = "Runtime error     at 00000000";
constinit thread_local RunHost* runHost = nullptr;
// One for all threads, unlike the state above; a change takes effect at the next
// InitFloatingPoint.
constinit uint16_t runControlWord = kFloatControlWord;

namespace {

constexpr char kInitialErrorText[] = "Runtime error     at 00000000";
constexpr int kNumberFirstPosition = 13;
constexpr int kNumberUnitsPosition = 16;
constexpr int kLocationFirstPosition = 21;
constexpr int kLocationLastPosition = 28;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kMessageCaption[] = "Error";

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

// Subsystem start steps, each paired with a finish step.
struct RunStep {
  void (*start)();
  void (*finish)();
};

// A hosted run's descriptors and signals are the host's, left alone.
void StartDataFiles() {
  if (runHost == nullptr) PrepareProcess();
  // After PrepareProcess, which may change the control word loaded here.
  InitFloatingPoint();
}

// Data files are the main block's own business: nothing is flushed here.
constexpr RunStep kRunSteps[] = {{StartDataFiles, nullptr}};
// Counts up in StartRun and back down in FinishRun, so finish steps run in reverse order.
constinit thread_local int begunSteps = 0;

void WriteAll(int fd, const char* bytes, size_t count) {
  // Failures while reporting are ignored; the run ends all the same.
  while (count > 0) {
    ssize_t written = WriteStandardStream(fd, bytes, count);
    // Zero ends the loop too, or a descriptor that takes nothing would hold the run here.
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

// The message of number and location, in text: kErrorTextLength characters
// and a zero byte, from the initial text each time.
void FillErrorText(char* text, int32_t number, uint32_t location) {
  memcpy(text, kInitialErrorText, sizeof kInitialErrorText);
  uint32_t value = static_cast<uint32_t>(number);
  int position = kNumberUnitsPosition;
  // Digits go in from the right: 216 fills positions 16, 15 and 14, and 13 stays blank. The body
  // runs once even for 0.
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

}  // namespace

// Sends errorText as it stands, so BuildErrorText must have run before.
void ReportOnStandardError() {
  static constexpr char kPrefix[] = "Error: ";
  WriteAll(2, kPrefix, sizeof kPrefix - 1);
  WriteAll(2, errorText, kErrorTextLength);
  WriteAll(2, "\n", 1);
}

void InitFloatingPoint() { SetUpExtendedUnit(runControlWord); }

// Forgets begun steps without running their finish steps; errorText, ReportToConsole and runHost
// keep their values.
void ResetRunState() {
  exitStatus = 0;
  errorLocation = 0;
  pendingIoError = 0;
  begunSteps = 0;
}

void StartRun() {
  // Before the steps, so that a fault in one of them is already reported.
  if (runHost == nullptr) RegisterFaultHandler();
  for (const RunStep& step : kRunSteps) {
    ++begunSteps;  // a step that fails still counts as begun
    if (step.start != nullptr) step.start();
  }
  // Last, since a report handed over can end the run from here through ErrorStop.
  if (!ReportToConsole && runHost == nullptr) ShowReportHandedOver();
}

int32_t IoErrorNumber(int32_t pending) {
  // Only the low byte counts: 288 gives 32.
  int32_t number = pending & 0xFF;
  // A non-zero multiple of 256 would read as success.
  return number == 0 ? kUnknownFault : number;
}

uint32_t CodeLocation(const void* address) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(address) - LocationOrigin();
  uint32_t location = static_cast<uint32_t>(offset);
  // FinishRun takes location 0 as no error, so an offset of 0 becomes 1 to keep its report.
  return location != 0 ? location : 1;
}

void IoCheck() {
  if (pendingIoError == 0) return;
  // The return address has to be read in this very function; one call deeper it would name a place
  // in here instead of the caller.
  ErrorStop(IoErrorNumber(pendingIoError), CodeLocation(__builtin_return_address(0)));
}

constinit thread_local ErrorStopHook errorStopHook = nullptr;

void ErrorStop(int32_t number, uint32_t location) {
  // Called before anything is recorded; if it returns, the stop goes on.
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
    // Cleared once shown, so that a finish step that ends the run again does not repeat the
    // report.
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

// A code without an entry, such as fault::kIllegalInstruction or 0, gives kUnknownFault.
int32_t MapFaultToError(uint32_t faultCode) {
  for (const FaultMapping& mapping : kFaultTable)
    if (mapping.faultCode == faultCode) return mapping.errorNumber;
  return kUnknownFault;
}

void BuildErrorText() { FillErrorText(errorText, exitStatus, errorLocation); }

void ShowErrorText() {
  if (ReportToConsole) {
    // The zero byte goes out too, ahead of the line end, which the standard error form leaves out.
    WriteAll(1, errorText, kErrorTextLength + 1);
    WriteAll(1, "\r\n", 2);
    return;
  }
  if (runHost != nullptr) {
    if (!runHost->ShowBox(kMessageCaption, errorText)) ReportOnStandardError();
    return;
  }
  ShowWindowedReport(kMessageCaption, errorText);
}

bool ReadErrorText(const char* text, int32_t& number, uint32_t& location) {
  // The exact length keeps the fixed positions below, and the final compare, within the text.
  if (strnlen(text, kErrorTextLength + 1) != kErrorTextLength) return false;
  int32_t readNumber = 0;
  // Blanks are skipped here; one in the wrong place is caught by the rebuilt text.
  for (int p = kNumberFirstPosition; p <= kNumberUnitsPosition; ++p)
    if (text[p] >= '0' && text[p] <= '9') readNumber = readNumber * 10 + (text[p] - '0');
  uint32_t readLocation = 0;
  for (int p = kLocationFirstPosition; p <= kLocationLastPosition; ++p) {
    // The count of 16 keeps the zero byte of kHexDigits out of the search; lower-case digits are
    // refused.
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
  // Set only on success; a refused text leaves the caller's variables untouched.
  number = readNumber;
  location = readLocation;
  return true;
}
