# The native Linux build with Debian's clang instead of GCC.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
