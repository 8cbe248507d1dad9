// A run inside another program (the library) rather than a process of its
// own: its standard output and error, its box and its end go to the host.
// It is declared here, in the run frame, because the frame is where a
// run writes its streams and ends: the host is the frame's seam, as the
// system-call table is the text files'. The frame knows only this
// interface; the library's host (library/hosted_run.cc) is one of its
// users, and nothing below the library implements it.
#pragma once

#include <cstddef>
#include <cstdint>

// While one is set the run frame touches no signal, descriptor or process
// state, and installs no fault handler.
class RunHost {
 public:
  // Takes every byte, as a pipe that never fills would.
  virtual void WriteStandard(int fd, const char* bytes, size_t count) = 0;
  // The windowed report; false when it is not shown.
  virtual bool ShowBox(const char* caption, const char* text) = 0;
  // Where the run ends instead of the process exiting: never returns. It
  // may leave by a long jump, past every frame of the run, as an exit
  // would; so no object whose destructor matters may live in those frames
  // when the run ends (the run's state is in static storage). The library
  // checks the run state's types at compile time and, under
  // AddressSanitizer, that stopped runs leak nothing.
  [[noreturn]] virtual void EndRun(int32_t status) = 0;

 protected:
  ~RunHost() = default;
};
