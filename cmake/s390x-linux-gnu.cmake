# 64-bit IBM Z Linux (s390x), big-endian, cross-built with Debian's
# g++-s390x-linux-gnu and run under qemu-user. The target's libc is the
# cross one in /usr/s390x-linux-gnu; the emulator's -L lets a dynamically
# linked program find its loader there.
set(pointlists_triplet s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${pointlists_triplet})
