# Shared by the two 64-bit ARM Linux cross builds (GCC and clang): the Debian cross sysroot,
# tests run under user-mode qemu with that sysroot, and no package of the build machine found.
# The renderer's libraries are Debian's arm64 packages installed beside the build machine's
# (multiarch: /usr/lib/aarch64-linux-gnu), found through the root "/" with the target's
# library folder; the build machine's own libraries (/usr/lib/x86_64-linux-gnu) stay unseen.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would answer with the build machine's libraries: look only where ARM ones live,
# and in the folder of the descriptions that fit every machine.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
find_program(FENMOOR_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
# Programs run on Debian's arm64 C and C++ runtimes where they are installed (multiarch, as
# scripts/install-deps.sh --all does), else on the cross sysroot's. Never on a mix of the two:
# the sysroot's loader with the multiarch C library, which a search from the sysroot falls
# back to, is a different build of it.
if(FENMOOR_QEMU AND EXISTS /lib/ld-linux-aarch64.so.1)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENMOOR_QEMU})
elseif(FENMOOR_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENMOOR_QEMU} -L /usr/${triple})
endif()
