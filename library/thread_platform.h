// What a batch asks of the platform's threads: how many cores the process
// may run on, and cancellation held off where the platform has it. One
// file per platform defines these (posix_threads.cc, windows_threads.cc);
// the build picks it.
#pragma once

// The cores the process may run on, at least 1.
unsigned AllowedCores();

// Holds off the calling thread's cancellation and returns what to give
// back to RestoreCancellation.
int HoldOffCancellation();
void RestoreCancellation(int saved);
