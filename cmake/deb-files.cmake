# Run by cpack on the staged files before it builds the .deb. Adds what a
# Debian package carries beyond the plain install: man pages compressed with
# gzip -9n, a changelog beside the copyright file, the copyright file in the
# machine-readable format (naming, for the static build, the C library the
# program carries) and, for the static build, a lintian override that says
# the static link is meant.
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

# The copyright file, in the machine-readable format: the project's own
# licence from LICENSE, and the C library's for the code of it that a static
# program carries.
file(READ "${CPACK_RESOURCE_FILE_LICENSE}" licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with a line \"Copyright (c) YEAR HOLDER\"")
endif()
set(holder "${CMAKE_MATCH_1}")
# debian_text(VARIABLE TEXT): TEXT as the lines of a field's value, each after
# a blank, an empty line as " .".
function(debian_text variable text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${variable} " ${text}\n" PARENT_SCOPE)
endfunction()
debian_text(expat_text "${CMAKE_MATCH_2}")
string(CONCAT copyright_text
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n")
set(licence_texts "\nLicense: Expat\n${expat_text}")
if(CPACK_GLYPHFORM_STATIC)
  set(source "${CPACK_GLYPHFORM_C_LIBRARY_SOURCE}")
  set(version "${CPACK_GLYPHFORM_C_LIBRARY_VERSION}")
  if(NOT source OR NOT version)
    message(FATAL_ERROR "the C library that the program carries is not known (see the configure step's \"C library\" line): the package cannot name it")
  endif()
  # What each C library says of itself, by the package that holds its libc.a.
  if(CPACK_GLYPHFORM_C_LIBRARY_PACKAGE MATCHES "^libc6-dev")
    set(library "the GNU C Library")
    set(library_copyright "1991-2022 Free Software Foundation, Inc.")
    set(library_licence LGPL-2.1+)
    set(library_copyright_file /usr/share/doc/libc6/copyright)
    debian_text(library_licence_text [[
The GNU C Library is free software; you can redistribute it and/or
modify it under the terms of the GNU Lesser General Public
License as published by the Free Software Foundation; either
version 2.1 of the License, or (at your option) any later version.

The GNU C Library is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU
Lesser General Public License for more details.

On Debian systems, the complete text of the GNU Lesser General Public
License version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.]])
    string(APPEND licence_texts "\nLicense: ${library_licence}\n${library_licence_text}")
  elseif(CPACK_GLYPHFORM_C_LIBRARY_PACKAGE MATCHES "^musl-dev")
    set(library "the musl C library")
    set(library_copyright "2005-2020 Rich Felker, et al.")
    set(library_licence Expat)
    set(library_copyright_file /usr/share/doc/musl/copyright)
  else()
    message(FATAL_ERROR "no copyright entry for the C library of ${CPACK_GLYPHFORM_C_LIBRARY_PACKAGE}: add one to ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  if(library_licence STREQUAL "Expat")
    set(program_licence Expat)
  else()
    set(program_licence "Expat and ${library_licence}")
  endif()
  debian_text(comment "The program is linked statically with the parts of ${library} that
it uses, built from Debian's source package ${source}, version ${version},
as the package's Built-Using field says. The C library's own copyright
file on a Debian system is ${library_copyright_file}.")
  string(APPEND copyright_text
    "\n"
    "Files: usr/bin/glyphform\n"
    "Copyright: ${holder}\n"
    " ${library_copyright}\n"
    "License: ${program_licence}\n"
    "Comment:\n${comment}")
endif()
file(WRITE "${copyright}" "${copyright_text}${licence_texts}")

if(CPACK_GLYPHFORM_STATIC)
  file(WRITE "${share_dir}/lintian/overrides/${CPACK_PACKAGE_NAME}"
    "# The program is linked statically on purpose: one file that runs on any\n"
    "# Linux of its architecture, whatever C library that has. The package's\n"
    "# Built-Using field and copyright file name the C library it carries.\n"
    "${CPACK_PACKAGE_NAME}: statically-linked-binary [usr/bin/glyphform]\n")
endif()
