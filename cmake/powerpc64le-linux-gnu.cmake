# 64-bit little-endian POWER Linux (ppc64el), cross-built with Debian's
# g++-powerpc64le-linux-gnu and run under qemu-user. The target's libc is
# the cross one in /usr/powerpc64le-linux-gnu; the emulator's -L lets a
# dynamically linked program find its loader there.
set(pointlists_triplet powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le -L /usr/${pointlists_triplet})
