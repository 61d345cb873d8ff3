# The guard of the standard library's replaced objects: src/vcl/StdErrors.cpp
# replaces every function of a few objects of libstdc++.a, so that the linker
# never takes them. Before any program links, each of those objects must have
# all its functions replaced (a toolchain whose library adds one would
# otherwise fail at link time with multiple definitions); after setup.exe
# links, its link map must list none of them.
#
# The same map must not list the library's explicit instantiations of
# std::string and std::wstring either: src/vcl/StdStringConfig.h, included
# first in every translation unit, turns off their extern template
# declarations, so that each program instantiates only the members it calls.
set(std_replaced_members functexcept.o vterminate.o)
set(std_unlinked_members string-inst.o wstring-inst.o)
set(std_replacements_script ${CMAKE_CURRENT_LIST_DIR}/check-std-replacements.cmake)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
  OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
# The compiler's nm reads the link-time optimiser's objects.
string(REGEX REPLACE "g\\+\\+([^/]*)$" "gcc-nm\\1" compiler_nm ${CMAKE_CXX_COMPILER})
set(std_replacements_stamp ${CMAKE_BINARY_DIR}/std-replacements.checked)
add_custom_command(OUTPUT ${std_replacements_stamp}
  COMMAND ${CMAKE_COMMAND} -DMODE=symbols -DNM=${compiler_nm} -DAR=${CMAKE_AR} -DLIBRARY=${libstdcxx}
          "-DMEMBERS=${std_replaced_members}" "-DOBJECTS=$<TARGET_OBJECTS:stderrors>" -DSTAMP=${std_replacements_stamp}
          -P ${std_replacements_script}
  DEPENDS stderrors $<TARGET_OBJECTS:stderrors> ${std_replacements_script} ${libstdcxx}
  COMMENT "Checking the standard library's replaced objects"
  VERBATIM)
add_custom_target(std_replacements DEPENDS ${std_replacements_stamp})
add_dependencies(setupcore std_replacements)

# setup_check_std_replacements(TARGET MAP): the program's link map lists none
# of the replaced objects, nor the explicit instantiation of std::string.
function(setup_check_std_replacements target map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMODE=map -DMAP=${map} "-DMEMBERS=${std_replaced_members}"
            "-DUNLINKED=${std_unlinked_members}"
            -P ${std_replacements_script}
    VERBATIM)
endfunction()
