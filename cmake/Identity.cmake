# Who the product is, stated once for every format, bundle file and release file: the names hosts
# show, the registration codes and identifiers they keep in their sessions, and the version (the
# one line of VERSION, which the top CMakeLists.txt reads into PROJECT_VERSION). configure_file
# writes these into product_identity.h for the code and into every bundle's files.
#
# The codes and identifiers never change: hosts find a saved session's plug-in by them.

set(FENMOOR_NAME "${PROJECT_NAME}")
string(TOLOWER "${FENMOOR_NAME}" FENMOOR_NAME_LOWER)
set(FENMOOR_VENDOR larkspire)
set(FENMOOR_PRODUCT_NAME "${FENMOOR_VENDOR} ${FENMOOR_NAME}")

# VST 2.4 unique identifier, four characters, the first in the top byte; the VST 3 class
# identifier is built from it and the lower-case name.
set(FENMOOR_VST2_ID fnmr)
# Audio Unit registration: type (an effect), subtype and manufacturer, and the name hosts list.
set(FENMOOR_AU_TYPE aufx)
set(FENMOOR_AU_SUBTYPE Fnmr)
set(FENMOOR_AU_MANUFACTURER Lksp)
set(FENMOOR_AU_NAME "${FENMOOR_VENDOR}: ${FENMOOR_NAME}")
# Identifiers in the vendor's reversed domain, and the LV2 plug-in's URI.
set(FENMOOR_CLAP_ID com.${FENMOOR_VENDOR}.${FENMOOR_NAME_LOWER})
set(FENMOOR_CLAP_BUNDLE_ID ${FENMOOR_CLAP_ID}.clap)
set(FENMOOR_VST3_BUNDLE_ID com.${FENMOOR_VENDOR}.${FENMOOR_NAME_LOWER}.vst3)
set(FENMOOR_AU_BUNDLE_ID com.${FENMOOR_VENDOR}.${FENMOOR_NAME}AU)
set(FENMOOR_LV2_URI urn:${FENMOOR_VENDOR}:${FENMOOR_NAME_LOWER})

foreach(code FENMOOR_VST2_ID FENMOOR_AU_TYPE FENMOOR_AU_SUBTYPE FENMOOR_AU_MANUFACTURER)
  string(LENGTH "${${code}}" length)
  if(NOT length EQUAL 4)
    message(FATAL_ERROR "${code} '${${code}}' is not four characters")
  endif()
endforeach()

# The version numbers the formats report, from VERSION (MAJOR.MINOR.PATCH):
#   VST 2.4 vendor version  one decimal digit per part and a zero fourth part: 1.0.0 is 1000
#   Audio Unit version      0xMMMMmmpp: 1.0.0 is 65536 (0x10000)
#   VST 3 version text      the version and a fourth number, 0: 1.0.0.0
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION holds '${PROJECT_VERSION}', not MAJOR.MINOR.PATCH")
endif()
if(PROJECT_VERSION_MAJOR GREATER 9 OR PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 9)
  message(FATAL_ERROR "a VERSION part above 9 needs another VST 2.4 vendor-version rule")
endif()
math(EXPR FENMOOR_VST2_VENDOR_VERSION
  "${PROJECT_VERSION_MAJOR} * 1000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH} * 10")
math(EXPR FENMOOR_AU_VERSION
  "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
  OUTPUT_FORMAT HEXADECIMAL)
math(EXPR FENMOOR_AU_VERSION_DECIMAL "${FENMOOR_AU_VERSION}")
set(FENMOOR_VST3_VERSION "${PROJECT_VERSION}.0")

# The VST 3 class identifier in its text form, for moduleinfo.json: "VST", the VST 2.4
# identifier, the lower-case name padded with zero bytes to nine, as 32 hexadecimal digits; the
# plug-in builds the same 16 bytes by the same rule from product_identity.h (a test compares
# the two).
string(HEX "VST${FENMOOR_VST2_ID}${FENMOOR_NAME_LOWER}" vst3_cid_hex)
string(LENGTH "${vst3_cid_hex}" vst3_cid_length)
if(vst3_cid_length GREATER 32)
  message(FATAL_ERROR "the name '${FENMOOR_NAME_LOWER}' is longer than the VST 3 class identifier holds")
endif()
string(REPEAT "0" 32 vst3_zeros)
math(EXPR vst3_padding "32 - ${vst3_cid_length}")
string(SUBSTRING "${vst3_zeros}" 0 ${vst3_padding} vst3_zeros)
string(TOUPPER "${vst3_cid_hex}${vst3_zeros}" FENMOOR_VST3_CID)

set(FENMOOR_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/effect/product_identity.h.in"
  "${FENMOOR_GENERATED_DIR}/product_identity.h" @ONLY)
# The identity as a target every format links.
add_library(fenmoor_identity INTERFACE)
target_include_directories(fenmoor_identity INTERFACE "${FENMOOR_GENERATED_DIR}")
