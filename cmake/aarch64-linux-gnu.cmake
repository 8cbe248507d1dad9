# arm64 Linux, cross-built with Debian's g++-aarch64-linux-gnu and run under
# qemu-user. The target's libc is the cross one in /usr/aarch64-linux-gnu;
# the emulator's -L lets a dynamically linked program find its loader there.
set(pointlists_triplet aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${pointlists_triplet})
