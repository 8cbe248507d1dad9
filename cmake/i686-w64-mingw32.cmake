# 32-bit Windows on x86, the programs' own platform: Debian's
# g++-mingw-w64-i686, x87 arithmetic (-mfpmath=387 by default).
set(pointlists_triplet i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
