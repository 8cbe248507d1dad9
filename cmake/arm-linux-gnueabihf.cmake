# 32-bit ARM Linux (armhf: ARMv7, hardware floating point), cross-built with
# Debian's g++-arm-linux-gnueabihf and run under qemu-user. The target's
# libc is the cross one in /usr/arm-linux-gnueabihf; the emulator's -L lets
# a dynamically linked program find its loader there.
set(pointlists_triplet arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${pointlists_triplet})
