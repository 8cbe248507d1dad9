# 32-bit ARM Linux without a floating-point unit (armel: ARMv5TE, soft
# float), cross-built with Debian's g++-arm-linux-gnueabi and run under
# qemu-user. Every double operation is a call into libgcc. The target's
# libc is the cross one in /usr/arm-linux-gnueabi; the emulator's -L lets
# a dynamically linked program find its loader there.
set(pointlists_triplet arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${pointlists_triplet})
