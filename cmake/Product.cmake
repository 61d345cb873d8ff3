# The product that the installer installs: every fact about it that the
# installer, the demo product, the version resources and the tests use is
# declared here, and nowhere else. The build writes them into Product.h for
# the C++ code and product.sh for the test scripts.
#
# A new release changes PRODUCT_VERSION (major.minor): the product's name, its
# registry keys, the version resources and the tests' expectations follow.
set(PRODUCT_VERSION 2.0)
set(PRODUCT_NAME "Orvantis ${PRODUCT_VERSION}")
set(PRODUCT_MAKER "Halvenor")
set(PRODUCT_REG_KEY "Software\\${PRODUCT_MAKER}\\${PRODUCT_NAME}")
set(UNINSTALL_REG_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PRODUCT_NAME}")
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
  string(REPLACE "\\" "\\\\" PRODUCT_REG_KEY_C "${PRODUCT_REG_KEY}")
  string(REPLACE "\\" "\\\\" UNINSTALL_REG_KEY_C "${UNINSTALL_REG_KEY}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Product.h.in ${CMAKE_BINARY_DIR}/generated/Product.h @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/product.sh.in ${CMAKE_BINARY_DIR}/product.sh @ONLY)
endfunction()
