# Version information of the Windows programs: what a file's properties show.
# The file and product version are the project's version (project() in the
# top CMakeLists.txt, from cmake/Product.cmake), in the four-part form of
# Windows; the product's name and maker come from cmake/Product.cmake.

# The parts that the project version leaves out are 0.
set(version_parts "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND version_parts 0)
  else()
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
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
