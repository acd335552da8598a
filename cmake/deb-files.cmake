# Run by cpack on the staged files before it builds the .deb. Adds what a
# Debian package carries beyond the plain install: man pages compressed with
# gzip -9n, a changelog beside the copyright file and, for the static build, a
# lintian override that says the static link is meant.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")

set(pages ${staged})
list(FILTER pages INCLUDE REGEX "/share/man/man[1-9]/[^/]+\\.[1-9]$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(copyright ${staged})
list(FILTER copyright INCLUDE REGEX "/share/doc/${CPACK_PACKAGE_NAME}/copyright$")
if(NOT copyright)
  message(FATAL_ERROR "no staged share/doc/${CPACK_PACKAGE_NAME}/copyright")
endif()
get_filename_component(doc_dir "${copyright}" DIRECTORY)
get_filename_component(share_dir "${doc_dir}/../.." ABSOLUTE)

# The date honours SOURCE_DATE_EPOCH, so that the package can be rebuilt alike.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc_dir}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * Release ${CPACK_PACKAGE_VERSION}.\n"
  "\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
execute_process(COMMAND gzip -9nf "${doc_dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

if(CPACK_GLYPHFORM_STATIC)
  file(WRITE "${share_dir}/lintian/overrides/${CPACK_PACKAGE_NAME}"
    "${CPACK_PACKAGE_NAME}: statically-linked-binary [usr/bin/glyphform]\n")
endif()
