# Cross build for 64-bit Windows with MinGW-w64 (posix thread model); tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
# The renderer's libraries that Debian does not package for MinGW, built from Debian's source
# packages by scripts/build-mingw-libs.sh; pkg-config looks only there.
get_filename_component(FENMOOR_MINGW_LIBS ${CMAKE_CURRENT_LIST_DIR}/../../build/mingw-libs/${triple}
  ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${FENMOOR_MINGW_LIBS})
set(ENV{PKG_CONFIG_LIBDIR} ${FENMOOR_MINGW_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(FENMOOR_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FENMOOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${FENMOOR_WINE})
endif()
