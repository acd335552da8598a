# Run by cpack once it has made the .deb of a static build. The package
# carries the C library's code, so Debian policy asks it to name the
# library's source in Built-Using, a field CPack cannot write. This unpacks
# the .deb, adds the field to its control file and builds it again with
# dpkg-deb, as CPack built it: every file owned by root, the folders and
# files with the usual modes, every date SOURCE_DATE_EPOCH when that is set.
if(NOT CPACK_PACKAGE_FILES MATCHES "\\.deb$")
  message(FATAL_ERROR "expected one .deb, got: ${CPACK_PACKAGE_FILES}")
endif()
find_program(DPKG_DEB_PROGRAM dpkg-deb)
if(NOT DPKG_DEB_PROGRAM)
  message(FATAL_ERROR "dpkg-deb not found: install dpkg-dev (scripts/install-deps)")
endif()
set(tree "${CPACK_TOPLEVEL_DIRECTORY}/built-using")
file(REMOVE_RECURSE "${tree}")
execute_process(COMMAND "${DPKG_DEB_PROGRAM}" --raw-extract "${CPACK_PACKAGE_FILES}" "${tree}"
  COMMAND_ERROR_IS_FATAL ANY)

file(READ "${tree}/DEBIAN/control" control)
if(NOT control MATCHES "(^|\n)Architecture: [^\n]*\n")
  message(FATAL_ERROR "the control file has no Architecture field:\n${control}")
endif()
string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)"
  "\\1\\2Built-Using: ${CPACK_GLYPHFORM_C_LIBRARY_SOURCE} (= ${CPACK_GLYPHFORM_C_LIBRARY_VERSION})\n"
  control "${control}")
file(WRITE "${tree}/DEBIAN/control" "${control}")

# The modes and dates the extraction left depend on the umask and the clock.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" OR entry MATCHES "/usr/bin/[^/]+$")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${entry}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
file(CHMOD "${tree}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(REMOVE "${CPACK_PACKAGE_FILES}")
execute_process(COMMAND "${DPKG_DEB_PROGRAM}" --root-owner-group -Zgzip -z9 --build "${tree}" "${CPACK_PACKAGE_FILES}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${tree}")
