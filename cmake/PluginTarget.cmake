# One plug-in binary of any format, the same way on every system:
#
#   fenmoor_add_plugin(target
#     SOURCES ...            the library's entry sources
#     CORE ...               what it links (the format's adapter library)
#     OUTPUT_NAME name       the file's name without its suffix
#     DIRECTORY dir          the folder the file goes into
#     [SUFFIX suffix]        the file's suffix on Linux and Windows (default ".so" and ".dll")
#     [SHARED]               not on macOS: a shared library rather than a loadable module
#     [SHARED_RUNTIME]       the C++ runtime stays the system's on Linux
#     [LINUX_OPTIONS ...]    further Linux link options
#     [EXPORTS_MAP file]     Linux: the version script naming the only exported symbols
#     [EXPORTS_DEF file]     Windows: the module definition naming the exports
#     [EXPORTS_LIST file]    macOS: the list of the only exported symbols
#     [MACOS_BUNDLE ext]     macOS: a bundle of this extension, CMake's layout
#     [INFO_PLIST file])     macOS: the Info.plist template of that bundle
#
# Linux: only the listed entry points are exported, the stack is not executable, and the C++
# runtime is linked in (so the plug-in depends on the C library alone), except in a sanitizer
# build, which is never shipped and whose leak checker must see the runtime's allocations.
# Windows: the binary imports only system libraries and carries no time stamp. macOS: only the
# listed entry points are exported, and the code is built with the bundles' architectures and
# minimum system versions (Flags.cmake).
function(fenmoor_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED;SHARED_RUNTIME"
    "OUTPUT_NAME;DIRECTORY;SUFFIX;EXPORTS_MAP;EXPORTS_DEF;EXPORTS_LIST;MACOS_BUNDLE;INFO_PLIST"
    "SOURCES;CORE;LINUX_OPTIONS")
  if(arg_SHARED AND NOT APPLE)
    add_library(${target} SHARED ${arg_SOURCES})
  else()
    add_library(${target} MODULE ${arg_SOURCES})
  endif()
  target_link_libraries(${target} PRIVATE ${arg_CORE})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${arg_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${arg_DIRECTORY}
    RUNTIME_OUTPUT_DIRECTORY ${arg_DIRECTORY})

  if(WIN32)
    if(arg_SUFFIX)
      set_target_properties(${target} PROPERTIES SUFFIX ${arg_SUFFIX})
    else()
      set_target_properties(${target} PROPERTIES SUFFIX ".dll")
    endif()
    if(arg_EXPORTS_DEF)
      target_sources(${target} PRIVATE ${arg_EXPORTS_DEF})
    endif()
    # -static: no MinGW runtime DLL, only the system's.
    target_link_options(${target} PRIVATE -static -Wl,--no-undefined -Wl,--no-insert-timestamp)
  elseif(APPLE)
    if(arg_MACOS_BUNDLE)
      set_target_properties(${target} PROPERTIES
        BUNDLE TRUE
        BUNDLE_EXTENSION ${arg_MACOS_BUNDLE}
        MACOSX_BUNDLE_INFO_PLIST ${arg_INFO_PLIST})
    endif()
    set_target_properties(${target} PROPERTIES SUFFIX ""
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(arg_EXPORTS_LIST)
      set_target_properties(${target} PROPERTIES LINK_DEPENDS ${arg_EXPORTS_LIST})
      target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${arg_EXPORTS_LIST})
    endif()
    fenmoor_macos_bundle_code(${target})
  else()
    if(arg_SUFFIX)
      set_target_properties(${target} PROPERTIES SUFFIX ${arg_SUFFIX})
    else()
      set_target_properties(${target} PROPERTIES SUFFIX ".so")
    endif()
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(arg_EXPORTS_MAP)
      set_target_properties(${target} PROPERTIES LINK_DEPENDS ${arg_EXPORTS_MAP})
      target_link_options(${target} PRIVATE -Wl,--version-script=${arg_EXPORTS_MAP})
    endif()
    target_link_options(${target} PRIVATE ${arg_LINUX_OPTIONS} -Wl,-z,noexecstack)
    if(NOT arg_SHARED_RUNTIME AND NOT FENMOOR_SANITIZE)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()
