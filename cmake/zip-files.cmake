# Run by cpack once it has made the Windows zip. The zip CPack writes records
# the builder's user and group ids (the Unix extra field 0x7875), so the same
# commit zipped by two users gives two different files. This makes the zip
# again from the same staged files with Info-ZIP's `zip -X`, which stores no
# ids and no extended time stamps, only each file's mode and its date, which
# is SOURCE_DATE_EPOCH when that is set, written as UTC.
if(NOT CPACK_PACKAGE_FILES MATCHES "\\.zip$")
  message(FATAL_ERROR "expected one zip, got: ${CPACK_PACKAGE_FILES}")
endif()
find_program(ZIP_PROGRAM zip)
if(NOT ZIP_PROGRAM)
  message(FATAL_ERROR "zip not found: install it (scripts/install-deps)")
endif()

# The entries go in by name, in a fixed order: a folder listing has none.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
  "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT staged)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  foreach(file IN LISTS staged)
    execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${file}"
      WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
set(ENV{TZ} UTC0)  # a zip stores local times
unset(ENV{ZIPOPT})  # zip would take options from it
file(REMOVE "${CPACK_PACKAGE_FILES}")
execute_process(COMMAND "${ZIP_PROGRAM}" -X -D -q "${CPACK_PACKAGE_FILES}" ${staged}
  WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
