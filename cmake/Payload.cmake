# The installer's payload: the zlib stream embedded in setup.exe as the
# RT_RCDATA resource SETUPFILES, language 1029 (LANG_CZECH, SUBLANG_DEFAULT).
#
#   SETUP_MEMBERS  the three member files, in order (main program, hook
#                  library, uninstaller), packed by the host packer
#   SETUP_PAYLOAD  a ready zlib stream, embedded byte for byte
#   neither        the demo product from demo/
#
# Defines setup_embed_payload(TARGET), which adds the payload to a program,
# and SETUP_PAYLOAD_MEMBERS, the member files (empty with SETUP_PAYLOAD), which
# the build also lists in payload/member-files.txt.
set(SETUP_MEMBERS "" CACHE STRING
    "The installer's three member files, in order: main program, hook library, uninstaller (default: the demo product)")
set(SETUP_PAYLOAD "" CACHE STRING
    "A ready payload stream to embed byte for byte instead of packing members")

set(payload_dir ${CMAKE_BINARY_DIR}/payload)
file(MAKE_DIRECTORY ${payload_dir})

# Relative paths are taken from the top of the source tree.
function(payload_absolute_path out path)
  get_filename_component(absolute "${path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(NOT EXISTS "${absolute}" OR IS_DIRECTORY "${absolute}")
    message(FATAL_ERROR "Payload file not found: ${path}")
  endif()
  set(${out} "${absolute}" PARENT_SCOPE)
endfunction()

# The host packer, built with the machine's compiler from this source tree.
function(payload_host_packer out)
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(host_packer
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DSETUP_HOST_TESTS=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${host_dir}/tools/packpayload)
  set(${out} ${host_dir}/tools/packpayload PARENT_SCOPE)
endfunction()

if(SETUP_PAYLOAD AND SETUP_MEMBERS)
  message(FATAL_ERROR "Set SETUP_MEMBERS or SETUP_PAYLOAD, not both")
endif()

if(SETUP_PAYLOAD)
  payload_absolute_path(payload_stream "${SETUP_PAYLOAD}")
  set(SETUP_PAYLOAD_MEMBERS "")
else()
  if(SETUP_MEMBERS)
    list(LENGTH SETUP_MEMBERS member_count)
    if(NOT member_count EQUAL 3)
      message(FATAL_ERROR "SETUP_MEMBERS needs three files (main program;hook library;uninstaller), got: ${SETUP_MEMBERS}")
    endif()
    set(members "")
    foreach(member IN LISTS SETUP_MEMBERS)
      payload_absolute_path(member "${member}")
      list(APPEND members "${member}")
    endforeach()
    set(member_targets "")
  else()
    set(members $<TARGET_FILE:DemoMain> $<TARGET_FILE:DemoHook> $<TARGET_FILE:DemoUninstaller>)
    set(member_targets DemoMain DemoHook DemoUninstaller)
  endif()
  payload_host_packer(packer)
  # Rewritten only when the choice of members changes, so that such a change
  # repacks the payload even when the new members are older than the stream.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/payload-members.txt.in ${payload_dir}/members.txt)
  set(payload_stream ${payload_dir}/SETUPFILES.bin)
  add_custom_command(OUTPUT ${payload_stream}
    COMMAND ${packer} ${members} ${payload_stream}
    DEPENDS ${members} ${member_targets} host_packer ${packer} ${payload_dir}/members.txt
    COMMENT "Packing the installer's payload"
    VERBATIM)
  set(SETUP_PAYLOAD_MEMBERS ${members})
endif()

# The member files, a line each (none for a ready stream), for the scripts
# that check an installation against them.
list(JOIN SETUP_PAYLOAD_MEMBERS "\n" member_lines)
file(GENERATE OUTPUT ${payload_dir}/member-files.txt CONTENT "${member_lines}")

# The file alignment of the programs that carry the payload, chosen from the
# stream's size whenever the stream changes.
set(payload_alignment ${payload_dir}/alignment.rsp)
add_custom_command(OUTPUT ${payload_alignment}
  COMMAND ${CMAKE_COMMAND} -DSTREAM=${payload_stream} -DOUTPUT=${payload_alignment}
          -P ${CMAKE_CURRENT_LIST_DIR}/payload-alignment.cmake
  DEPENDS ${payload_stream} ${CMAKE_CURRENT_LIST_DIR}/payload-alignment.cmake
  VERBATIM)
add_custom_target(payload DEPENDS ${payload_stream} ${payload_alignment})

configure_file(${CMAKE_CURRENT_LIST_DIR}/payload.rc.in ${payload_dir}/payload.rc)

# A program that carries a large payload gets page-aligned sections in its
# file, so that the loader maps the resource in place instead of copying it
# into private memory (Wine copies sections that are not page-aligned); one
# with a small payload gets the smaller file (payload-alignment.cmake).
function(setup_embed_payload target)
  target_sources(${target} PRIVATE ${payload_dir}/payload.rc)
  target_link_options(${target} PRIVATE "@${payload_alignment}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${payload_alignment})
  set_source_files_properties(${payload_dir}/payload.rc TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS ${payload_stream})
  add_dependencies(${target} payload)
endfunction()
