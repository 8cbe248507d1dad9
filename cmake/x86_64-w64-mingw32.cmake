# 64-bit Windows on x86-64: Debian's g++-mingw-w64-x86-64. Its long double
# is the x87's 80-bit format too; Windows starts the unit at 53-bit
# precision, and the start-up loads the control word as on 32 bits.
set(pointlists_triplet x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
