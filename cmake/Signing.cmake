# Optional signing of a program after it is linked (unsigned by default).
#
#   SETUP_SIGN_PFX            a PKCS#12 file with the certificate and key; its
#                             password is taken at build time from the
#                             environment variable SETUP_SIGN_PASSWORD
#   SETUP_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server (none by default)
set(SETUP_SIGN_PFX "" CACHE STRING "A PKCS#12 file to sign setup.exe with (default: unsigned)")
set(SETUP_SIGN_TIMESTAMP_URL "" CACHE STRING "An RFC 3161 timestamp server for the signature (default: none)")

if(SETUP_SIGN_PFX)
  # A relative path is taken from the top of the source tree.
  get_filename_component(sign_pfx "${SETUP_SIGN_PFX}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(NOT EXISTS "${sign_pfx}")
    message(FATAL_ERROR "SETUP_SIGN_PFX: file not found: ${SETUP_SIGN_PFX}")
  endif()
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
endif()
# Rewritten only when the settings change, so that a change relinks and so
# signs (or leaves unsigned) the program again.
configure_file(${CMAKE_CURRENT_LIST_DIR}/signing.txt.in ${CMAKE_BINARY_DIR}/signing.txt)

# setup_sign(TARGET DESCRIPTION): signs the program after each link when
# SETUP_SIGN_PFX is set; DESCRIPTION is the signed program's name.
function(setup_sign target description)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/signing.txt)
  if(NOT SETUP_SIGN_PFX)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${sign_pfx})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/sign.sh ${OSSLSIGNCODE} $<TARGET_FILE:${target}> ${sign_pfx} ${description}
            "${SETUP_SIGN_TIMESTAMP_URL}"
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
