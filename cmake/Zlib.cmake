# zlib, built from its source (Debian's source package, which install-deps.sh
# unpacks into /usr/src/zlib) with the project's size options, rather than
# taken from a prebuilt library:
#
#   zinflate  the inflating half, which the installer links: without gzip
#             support (NO_GZIP, zlib's own option: a zlib stream needs no
#             CRC-32, so crc32.c is not even built), through the link-time
#             optimiser, which keeps only what the extraction calls
#   zdeflate  the compressing half, for the tests that make payloads
#
# A size choice (see docs/design.md); the test setup_has_no_compressor checks
# the link maps.
set(SETUP_ZLIB_SOURCE /usr/src/zlib CACHE PATH "zlib's source tree (install-deps.sh unpacks it)")
if(NOT EXISTS ${SETUP_ZLIB_SOURCE}/inflate.c OR NOT EXISTS ${SETUP_ZLIB_SOURCE}/deflate.c)
  message(FATAL_ERROR "zlib's source is not in ${SETUP_ZLIB_SOURCE}: run ./install-deps.sh, which unpacks "
                      "Debian's zlib source package there, or set SETUP_ZLIB_SOURCE.")
endif()

# zlib_library(NAME SOURCES...): a static library of zlib's sources. Their
# warnings are zlib's to mend: they do not stop the build.
function(zlib_library name)
  list(TRANSFORM ARGN PREPEND ${SETUP_ZLIB_SOURCE}/)
  add_library(${name} STATIC ${ARGN})
  target_compile_definitions(${name} PRIVATE NO_GZIP)
  target_compile_options(${name} PRIVATE -Wno-error)
  target_include_directories(${name} SYSTEM PUBLIC ${SETUP_ZLIB_SOURCE})
endfunction()

zlib_library(zinflate inflate.c inftrees.c inffast.c adler32.c zutil.c)
zlib_library(zdeflate deflate.c trees.c)
target_link_libraries(zdeflate PUBLIC zinflate)
