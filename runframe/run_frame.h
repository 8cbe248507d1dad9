// The frame around every run: start-up, the check after each file
// statement, the numbered error stop with its message, and the exit.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "runframe/run_host.h"

// Where a function must stay a real call so that its return address
// identifies the statement that called it.
#define POINTLISTS_REAL_CALL __attribute__((noinline))

// The run state is thread-local so that a library can run the programs on
// many threads of one process at once; in the static programs a
// thread-local variable costs what a global one does.

// The process exit status; an error stop sets it to the error number.
extern thread_local constinit int32_t exitStatus;
// Where the error stop was raised; non-zero while a message is due.
extern thread_local constinit uint32_t errorLocation;
// Set by the console builds before StartRun: report on standard output
// rather than in a message box.
extern thread_local constinit bool ReportToConsole;
// Number of the last failed file operation, 0 when none.
extern thread_local constinit int32_t pendingIoError;

// The message of the stop under way: "Runtime error NNN at LLLLLLLL" and a
// zero byte, built by BuildErrorText from "Runtime error     at 00000000".
constexpr int kErrorTextLength = 29;
extern thread_local constinit char errorText[kErrorTextLength + 1];

// The host of the run under way on this thread; null in a process of its own.
extern thread_local constinit RunHost* runHost;

// Writes to standard output (1) or error (2), the host's when one is set;
// returns what write(2) would.
ssize_t WriteStandardStream(int fd, const void* bytes, size_t count);
// Ends the process, or the hosted run, with status.
[[noreturn]] void EndProcess(int status);

// x87 control word: 64-bit significand, round to nearest, invalid
// operation, division by zero and overflow stop the run. The unit itself
// runs with every exception masked; those three are detected from the
// values (see extended.h), which is reliable where x87 traps are not.
constexpr uint16_t kFloatControlWord = 0x1332;
// The word every InitFloatingPoint of the process loads: kFloatControlWord,
// unless the platform's start-up found the machine-wide mask override.
extern constinit uint16_t runControlWord;

// Error numbers raised by the frame itself rather than by the platform.
constexpr int32_t kRangeError = 201;
constexpr int32_t kFloatOverflow = 205;
constexpr int32_t kInvalidOperation = 207;
constexpr int32_t kUnknownFault = 255;

// Clears what a run left in this thread's run state (its status, the
// stop's location, a pending file error), for a host that runs another.
void ResetRunState();

// The start-up; the first action of every main block (after the console
// builds have set ReportToConsole).
void StartRun();

// Returns only when no file error is pending; otherwise stops the run at
// the statement that called it.
POINTLISTS_REAL_CALL void IoCheck();

// Records number and location and ends the run through FinishRun.
[[noreturn]] void ErrorStop(int32_t number, uint32_t location);

// When set, ErrorStop hands the stop to it first; a hook that returns
// lets the run end as usual. Fuzzing and tests throw from it to live on.
using ErrorStopHook = void (*)(int32_t number, uint32_t location);
extern thread_local constinit ErrorStopHook errorStopHook;

// Stops the run with number, located at the statement that called it.
[[noreturn]] POINTLISTS_REAL_CALL void ErrorStopAtCaller(int32_t number);

// The end of every run: the message if one is due, the finish steps,
// then the process ends with exitStatus.
[[noreturn]] void FinishRun();

// Fault code (in the 32-bit codes the error table is written in) to
// error number; 255 for any code not in the table.
int32_t MapFaultToError(uint32_t faultCode);

// Resets the floating-point unit and loads the run's control word.
void InitFloatingPoint();

// Fills exitStatus and errorLocation into errorText.
void BuildErrorText();

// Delivers errorText on standard output or in a message box.
void ShowErrorText();

// A code address as an identifying location: its offset in the image.
uint32_t CodeLocation(const void* address);

// The number an IoCheck stops with for a pending error: its low eight
// bits, except that a failure never reports 0.
int32_t IoErrorNumber(int32_t pending);

// Reads a text built by BuildErrorText back into its number and location;
// false for any other text, and for the number 0, which no stop has.
bool ReadErrorText(const char* text, int32_t& number, uint32_t& location);

// The windowed build's report, which it links over defaults that show
// nothing (the report then falls back to one line on standard error).
//
// Shows a modal box with one OK button; false when none can be shown.
bool ShowMessageBox(const char* caption, const char* text);
// Called from the fault handler, where no box can be shown safely: starts
// the program's own image afresh to show text (kErrorTextLength characters
// and a zero byte). Returns only when it cannot.
void RestartToShowReport(const char* text);
// Called at the end of the start-up: when this start is such a restart, it
// shows the report handed over and ends the run with its number.
void ShowReportHandedOver();
