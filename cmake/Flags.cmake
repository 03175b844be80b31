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
