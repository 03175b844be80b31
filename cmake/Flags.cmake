# Compiler settings shared by every target.
#
# The numbers are the product: floating-point contraction is off everywhere (every fused
# multiply-add is written explicitly), fast-math is never used, and 32-bit x86 computes in SSE,
# never on the x87 unit. Hardware FMA is chosen at run time, so no target enables it globally.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-math-errno)

# CI builds treat every warning as an error.
option(FENMOOR_WERROR "Treat compiler warnings as errors" OFF)
if(FENMOOR_WERROR)
  add_compile_options(-Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

option(FENMOOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(FENMOOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Windows binaries carry their C++ runtime: they import only system libraries.
if(WIN32)
  add_link_options(-static)
endif()

# Linux release binaries get the distribution's usual hardening: checked string and memory
# calls, and relocations resolved at load time and then read-only. Neither touches arithmetic.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT FENMOOR_SANITIZE)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro,-z,now)
endif()

# macOS: the plug-in bundles are universal, for macOS 10.13 and later on Intel and 11.0 and
# later on Apple silicon; everything they link is built for the same architectures and versions
# (the top CMakeLists.txt lists those targets).
# Tools and tests build for the machine's own architecture only (Homebrew's libraries have no
# other). Floating-point flags are the ones above, on every architecture.
if(APPLE)
  set(FENMOOR_MACOS_ARCHITECTURES "arm64;x86_64" CACHE STRING "Architectures of the macOS bundles")
  set(fenmoor_macos_min_x86_64 10.13)
  set(fenmoor_macos_min_arm64 11.0)
  function(fenmoor_macos_bundle_code target)
    set_target_properties(${target} PROPERTIES OSX_ARCHITECTURES "${FENMOOR_MACOS_ARCHITECTURES}")
    foreach(arch IN LISTS FENMOOR_MACOS_ARCHITECTURES)
      target_compile_options(${target} PRIVATE
        "SHELL:-Xarch_${arch} -mmacosx-version-min=${fenmoor_macos_min_${arch}}")
      target_link_options(${target} PRIVATE
        "SHELL:-Xarch_${arch} -mmacosx-version-min=${fenmoor_macos_min_${arch}}")
    endforeach()
  endfunction()
endif()
