# 32-bit x86 Linux, built with Debian's g++-i686-linux-gnu (x87 arithmetic,
# -mfpmath=387 by default) and run natively: the x86-64 kernel runs i386
# programs. The target's libc is the cross one in /usr/i686-linux-gnu, so
# no emulator is needed, only its loader for the one dynamic program.
set(pointlists_triplet i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# The host need not have an i386 libc of its own (libc6-i386): the one
# dynamic program is pointed at the cross loader and libc instead.
set(POINTLISTS_TARGET_LIBRARY_DIR /usr/${pointlists_triplet}/lib)
set(POINTLISTS_TARGET_LOADER /usr/${pointlists_triplet}/lib/ld-linux.so.2)
