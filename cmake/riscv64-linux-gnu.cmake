# 64-bit RISC-V Linux (riscv64, RV64GC), cross-built with Debian's
# g++-riscv64-linux-gnu and run under qemu-user. The target's libc is the
# cross one in /usr/riscv64-linux-gnu; the emulator's -L lets a
# dynamically linked program find its loader there.
set(pointlists_triplet riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/${pointlists_triplet})
