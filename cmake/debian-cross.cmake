# What every cross build here shares, included by each machine's toolchain
# file after it has set pointlists_triplet (Debian's name of the machine,
# as in g++-TRIPLET) and CMAKE_SYSTEM_PROCESSOR: Debian's cross g++, and
# the target's libc and libraries from Debian's cross folder /usr/TRIPLET,
# never the host's.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_CXX_COMPILER ${pointlists_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${pointlists_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
