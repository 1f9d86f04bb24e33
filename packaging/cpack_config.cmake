# Read by cpack for each generator. For the Debian package: the Depends
# line from dpkg-shlibdeps over the programs and the render module. The
# window module is left out on purpose: SDL2 is a recommendation.
if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_QK_SHLIBDEPS_SCRIPT})
  file(MAKE_DIRECTORY ${QK_SHLIBDEPS_DIR}/debian)
  file(WRITE ${QK_SHLIBDEPS_DIR}/debian/control "")
  set(args)
  foreach(f ${QK_SHLIBDEPS_FILES})
    list(APPEND args -e ${f})
  endforeach()
  execute_process(COMMAND dpkg-shlibdeps -O ${args}
    WORKING_DIRECTORY ${QK_SHLIBDEPS_DIR}
    OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${err}")
  endif()
  string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" deps "${out}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${deps}")
endif()
