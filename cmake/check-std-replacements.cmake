# Run as a script at build time: the guard of the standard library's replaced
# objects (src/vcl/StdErrors.cpp replaces every function of a few objects of
# libstdc++.a, so that the linker never takes them and their dependencies).
#
#   -DMODE=symbols -DNM=<gcc-nm> -DAR=<ar> -DLIBRARY=<libstdc++.a>
#       -DMEMBERS=<a;b> -DOBJECTS=<the replacing objects> -DSTAMP=<file>
#     Before linking: every function that each member defines is defined by
#     the replacing objects, and they define none that a member lacks.
#   -DMODE=map -DMAP=<link map> -DMEMBERS=<a;b> -DUNLINKED=<c>
#     After linking: the link map lists none of the members, nor the objects
#     that src/vcl/StdStringConfig.h keeps out (UNLINKED).
cmake_minimum_required(VERSION 3.20)
set(replacement "src/vcl/StdErrors.cpp")

# The functions (text symbols) that an object file defines.
function(defined_functions out file)
  execute_process(COMMAND ${NM} -g --defined-only "${file}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" lines "${listing}")
  list(TRANSFORM lines REPLACE "^[0-9a-f]+ T " "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "symbols")
  get_filename_component(scratch "${STAMP}.members" ABSOLUTE)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  set(replaced "")
  foreach(object IN LISTS OBJECTS)
    defined_functions(functions "${object}")
    list(APPEND replaced ${functions})
  endforeach()
  set(library_functions "")
  foreach(member IN LISTS MEMBERS)
    execute_process(COMMAND ${AR} x "${LIBRARY}" ${member} WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE failed)
    if(failed OR NOT EXISTS "${scratch}/${member}")
      message(FATAL_ERROR "${replacement} replaces the functions of libstdc++.a's ${member}, but this "
                          "toolchain's ${LIBRARY} has no ${member}: the replacement no longer fits the library "
                          "(see the size choices in docs/design.md).")
    endif()
    defined_functions(functions "${scratch}/${member}")
    list(APPEND library_functions ${functions})
    foreach(function IN LISTS functions)
      if(NOT function IN_LIST replaced)
        message(FATAL_ERROR "${replacement} replaces the functions of libstdc++.a's ${member}, but not "
                            "${function}, which this toolchain's library defines there. A program that calls it "
                            "would link ${member} again and fail with multiple definitions of the functions "
                            "replaced: replace ${function} in ${replacement} too.")
      endif()
    endforeach()
  endforeach()
  foreach(function IN LISTS replaced)
    if(function MATCHES "__throw_|__verbose_terminate_handler" AND NOT function IN_LIST library_functions)
      message(FATAL_ERROR "${replacement} replaces ${function}, which this toolchain's libstdc++.a does not "
                          "define in ${MEMBERS}: remove it, or move it to the replacement of the object that "
                          "defines it now.")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${scratch}")
  file(WRITE "${STAMP}" "${replaced}\n")
elseif(MODE STREQUAL "map")
  file(READ "${MAP}" map)
  foreach(member IN LISTS MEMBERS)
    string(FIND "${map}" "libstdc++.a(${member})" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${MAP}: the program links libstdc++.a's ${member}, whose functions ${replacement} "
                          "replaces: the replacement is missing from the link (it is linked as an object, see "
                          "src/CMakeLists.txt), and the program grows by what ${member} brings in.")
    endif()
  endforeach()
  foreach(member IN LISTS UNLINKED)
    string(FIND "${map}" "libstdc++.a(${member})" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${MAP}: the program links libstdc++.a's ${member}, the library's explicit "
                          "instantiation of every member of a string class. src/vcl/StdStringConfig.h, included first "
                          "in every translation unit (see CMakeLists.txt), should have turned off the extern "
                          "template declarations that make programs take it: it is missing from a translation "
                          "unit, or this toolchain's library no longer honours _GLIBCXX_EXTERN_TEMPLATE -1 "
                          "(see the size choices in docs/design.md).")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be symbols or map")
endif()
