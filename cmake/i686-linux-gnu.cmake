# 32-bit x86 Linux, built with Debian's g++-i686-linux-gnu (x87 arithmetic,
# -mfpmath=387 by default) and run natively: the x86-64 kernel runs i386
# programs. The target's libc is the cross one in /usr/i686-linux-gnu, so
# no emulator is needed, only its loader for the one dynamic program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host need not have an i386 libc of its own (libc6-i386): the one
# dynamic program is pointed at the cross loader and libc instead.
set(POINTLISTS_TARGET_LIBRARY_DIR /usr/i686-linux-gnu/lib)
set(POINTLISTS_TARGET_LOADER /usr/i686-linux-gnu/lib/ld-linux.so.2)
