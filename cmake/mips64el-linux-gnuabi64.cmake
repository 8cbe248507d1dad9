# 64-bit little-endian MIPS Linux (mips64el, the n64 ABI), cross-built with
# Debian's g++-mips64el-linux-gnuabi64 and run under qemu-user. The
# target's libc is the cross one in /usr/mips64el-linux-gnuabi64; the
# emulator's -L lets a dynamically linked program find its loader there.
set(pointlists_triplet mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips64el -L /usr/${pointlists_triplet})
