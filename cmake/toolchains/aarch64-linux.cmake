# Shared by the two 64-bit ARM Linux cross builds (GCC and clang): the Debian cross sysroot,
# tests run under user-mode qemu with that sysroot, and no package of the build machine found.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would answer with the build machine's libraries: look only where ARM ones live.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
find_program(FENMOOR_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(FENMOOR_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENMOOR_QEMU} -L /usr/${triple})
endif()
