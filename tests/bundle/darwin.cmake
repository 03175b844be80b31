# The macOS branch of the build, compiled here with Debian's clang and linked with ld64.lld
# against the stand-in headers and .tbd stubs of sysroot/: one architecture per build tree
# (FENMOOR_MACOS_ARCHITECTURES = arm64 or x86_64), as scripts/build-macos-bundles.sh uses it.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${FENMOOR_MACOS_ARCHITECTURES})
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/sysroot)
set(CMAKE_OSX_ARCHITECTURES ${FENMOOR_MACOS_ARCHITECTURES})
# Compiler checks compile only: what the bundles link is checked by linking the bundles.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${FENMOOR_MACOS_ARCHITECTURES}-apple-darwin)
set(CMAKE_CXX_COMPILER_TARGET ${FENMOOR_MACOS_ARCHITECTURES}-apple-darwin)
# Debian's clang takes libc++ only when asked; the linker is lld's Mach-O form.
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -stdlib=libc++")
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14
             PATHS /usr/lib/llvm-14/bin)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_OSX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
