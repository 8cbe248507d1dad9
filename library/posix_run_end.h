// A hosted run's end on POSIX systems: sigsetjmp without the signal mask,
// which would cost a system call each way; a hosted run never changes it.
#pragma once

#include <setjmp.h>

using RunEndMark = sigjmp_buf;
// A macro: the mark must be set in the frame that the jump returns to.
#define MARK_RUN_END(mark) sigsetjmp(mark, 0)
[[noreturn]] inline void JumpToRunEnd(RunEndMark& mark) { siglongjmp(mark, 1); }
