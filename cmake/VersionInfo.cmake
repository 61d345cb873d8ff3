# Version information of the Windows programs: what a file's properties show.
# The file and product version are the project's version (project() in the
# top CMakeLists.txt), in the four-part form of Windows.
set(SETUP_PRODUCT_NAME "Orvantis 2.0")
# The maker, named as the product's registry key names it.
set(SETUP_COMPANY_NAME "Halvenor")

set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
list(TRANSFORM version_parts REPLACE "^$" "0")
list(JOIN version_parts "," version_commas)
list(JOIN version_parts "." SETUP_VERSION)

# setup_version_info(TARGET DESCRIPTION): a VERSIONINFO resource for a program
# or library, described as DESCRIPTION.
function(setup_version_info target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(file_type VFT_DLL)
  else()
    set(file_type VFT_APP)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${script}.in @ONLY)
  # The file names come from the target, once the generator knows them.
  file(GENERATE OUTPUT ${script} INPUT ${script}.in)
  target_sources(${target} PRIVATE ${script})
endfunction()
