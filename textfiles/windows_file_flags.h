// The POSIX names the text streams pass through the system-call table that
// the Windows C library lacks. On Windows the table meets them with share
// modes (windows_system_calls.cc), so they only need to be distinct.
#pragma once

#include <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // no handle of the programs is inherited
#endif
#ifndef LOCK_SH
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#endif
