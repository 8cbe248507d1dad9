// What the run frame asks of the process's own platform: the fault
// handler, the start-up of the process, the windowed report and the end.
// One file per platform defines these (posix_process.cc on Linux and the
// other POSIX systems, windows_process.cc on Windows); the build picks it.
#pragma once

#include <csignal>

// Registered at the start of a run of its own process, withdrawn at the
// finish.
void RegisterFaultHandler();
void WithdrawFaultHandler();

// The process's own start-up before the floating-point set-up: what the
// platform needs so that no data file and no signal can disturb the run.
// Sets runControlWord where the platform can change it.
void PrepareProcess();

// The windowed build's report of text under caption; returns once it has
// been dismissed, or at once when it cannot be shown.
void ShowWindowedReport(const char* caption, const char* text);

// Shared by the platforms: "Error: " and the report as one line on
// standard error, where a report that cannot be shown goes.
void ReportOnStandardError();

// Set once a stop has begun inside the fault handler (or the platform's
// interrupt handler): the end must then be the bare one.
extern volatile sig_atomic_t stoppingInFaultHandler;
