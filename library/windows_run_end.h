// A hosted run's end on Windows: the compiler's own jump, which puts back
// the frame and stack pointers and the resuming address. The C runtime's
// longjmp on 64-bit Windows unwinds frame by frame through the system's
// unwinder instead; the run's frames hold nothing to unwind (hosted_run.cc
// checks their types), so that would only cost time.
#pragma once

using RunEndMark = void* [5];
// A macro: the mark must be set in the frame that the jump returns to.
#define MARK_RUN_END(mark) __builtin_setjmp(mark)
[[noreturn]] inline void JumpToRunEnd(RunEndMark& mark) { __builtin_longjmp(mark, 1); }
