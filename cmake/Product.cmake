# The product that the installer installs: every fact about it that the
# installer, the demo product, the version resources and the tests use is
# declared here, and nowhere else. The build writes them into Product.h for
# the C++ code and product.sh for the test scripts.
#
# A new release changes PRODUCT_VERSION (major.minor) here: the product's name,
# its registry keys, the version resources and the tests' expectations follow.
# Another release is built from the same tree with -DPRODUCT_VERSION=X.Y at
# configure time (the tests build the releases they need so).
if(NOT DEFINED PRODUCT_VERSION)
  set(PRODUCT_VERSION 2.0)
endif()
# Each part a number from 0 to 255: the hook library tells its version as one
# 16-bit number, a byte each.
if(NOT PRODUCT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)$" OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255)
  message(FATAL_ERROR "PRODUCT_VERSION is '${PRODUCT_VERSION}': it must be major.minor, each from 0 to 255")
endif()
# The product's identity across releases, which no release changes: its
# maker and its family name. Each release is a product of its own name
# ("Orvantis 2.0"), recorded under a key of that name beneath the maker's key
# and an entry of that name in the list of installed programs; an installer
# finds the other releases there.
set(PRODUCT_FAMILY "Orvantis")
set(PRODUCT_MAKER "Halvenor")
set(PRODUCT_NAME "${PRODUCT_FAMILY} ${PRODUCT_VERSION}")
set(PRODUCT_MAKER_KEY "Software\\${PRODUCT_MAKER}")
set(PRODUCT_REG_KEY "${PRODUCT_MAKER_KEY}\\${PRODUCT_NAME}")
set(UNINSTALL_LIST_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
set(UNINSTALL_REG_KEY "${UNINSTALL_LIST_KEY}\\${PRODUCT_NAME}")
# The payload's members in the order of their records: the main program, the
# hook library and the uninstaller.
set(MAIN_EXE_NAME "Orvantis.exe")
set(HOOK_DLL_NAME "OrvanHook.dll")
set(UNINSTALLER_NAME "Uninstall.exe")
# The start of the names under which an install writes the members before
# they take their own (then a digit and ".tmp"), and keeps the members it
# replaces until all are placed (a digit and ".bak"): the product's own, so
# that they are not taken for a user's files, and short, so that they fit
# wherever the members' names fit.
set(STAGING_PREFIX "~orv")

# product_write_facts(): Product.h and product.sh in the build folder.
function(product_write_facts)
  string(REPLACE "." ";" version_parts "${PRODUCT_VERSION}")
  list(GET version_parts 0 PRODUCT_VERSION_MAJOR)
  list(GET version_parts 1 PRODUCT_VERSION_MINOR)
  # Backslashes in C string literals.
  foreach(key PRODUCT_MAKER_KEY PRODUCT_REG_KEY UNINSTALL_LIST_KEY UNINSTALL_REG_KEY)
    string(REPLACE "\\" "\\\\" ${key}_C "${${key}}")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Product.h.in ${CMAKE_BINARY_DIR}/generated/Product.h @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/product.sh.in ${CMAKE_BINARY_DIR}/product.sh @ONLY)
endfunction()
