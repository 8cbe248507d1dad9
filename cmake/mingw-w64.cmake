# What the two Windows builds share, included by each one's toolchain file
# after it has set pointlists_triplet (MinGW-w64's name of the target, as
# in g++-mingw-w64-ARCH's TRIPLET-g++) and CMAKE_SYSTEM_PROCESSOR. The
# results run here under Wine (wine-windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: std::thread and std::mutex (GoogleTest, the
# library's threads), with winpthreads linked in by -static.
set(CMAKE_C_COMPILER ${pointlists_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${pointlists_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${pointlists_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${pointlists_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
