# Install rules and packages.
#
# Linux: bin/glyphform, the man page (its footer with the version and the
# release date), the licence as the Debian copyright file, README.md and the
# examples; `cpack` in the build folder makes a .deb.
# Windows: glyphform.exe, README.txt (the guide for Windows users) and
# LICENSE.txt, both with the CR LF line ends of a Windows text file and an
# extension that Explorer opens, side by side at the top of the install tree; `cpack` in the build folder makes a .zip of them, the
# same bytes whoever builds it.
include(GNUInstallDirs)

if(WIN32)
  configure_file(docs/windows-readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS glyphform RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  # The man page's footer names the version and the date of the release:
  # SOURCE_DATE_EPOCH when set (scripts/package sets it), else the time of
  # the last commit, else today.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit_time MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    endif()
  endif()
  string(TIMESTAMP GLYPHFORM_RELEASE_DATE "%Y-%m-%d" UTC)
  if(DEFINED commit_time)
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  file(READ docs/glyphform.1 man_page)
  if(NOT man_page MATCHES "(^|\n)\\.TH GLYPHFORM 1 [^\n]*")
    message(FATAL_ERROR "docs/glyphform.1 has no line .TH GLYPHFORM 1")
  endif()
  string(REGEX REPLACE "(^|\n)\\.TH GLYPHFORM 1 [^\n]*"
    "\\1.TH GLYPHFORM 1 ${GLYPHFORM_RELEASE_DATE} \"glyphform ${PROJECT_VERSION}\" \"User Commands\"" man_page "${man_page}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/glyphform.1 "${man_page}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/glyphform.1)

  install(TARGETS glyphform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/glyphform.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/ball.raw examples/ball.raw.out examples/sheet.raw examples/Makefile examples/show-sprite.s
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  if(GLYPHFORM_STATIC)
    include(${CMAKE_CURRENT_LIST_DIR}/c-library.cmake)
  endif()
endif()

set(CPACK_PACKAGE_NAME glyphform)
set(CPACK_PACKAGE_VENDOR "the glyphform developers")
set(CPACK_PACKAGE_CONTACT "glyphform developers <glyphform@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert raw sprite data to ACME assembler source")
set(CPACK_PACKAGE_DESCRIPTION
  "glyphform reads a file of raw 8-bit home-computer sprite data, takes its
first 63 bytes (one 24 x 21 sprite record) and writes them as three !byte
lines of 21 hexadecimal values each, ready for the ACME cross-assembler.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  # CPack's zip names the builder; this one is remade without.
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/zip-files.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A cross build's package is for the target (cmake/linux-cross.cmake),
  # not for the machine that builds it, which dpkg names otherwise.
  if(GLYPHFORM_DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${GLYPHFORM_DEBIAN_ARCHITECTURE})
  endif()
  # A static program needs no shared libraries; a dynamic one gets its
  # dependencies from dpkg-shlibdeps.
  if(NOT GLYPHFORM_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # The Debian extras (compressed man page, changelog, machine-readable
  # copyright, lintian override) go into the package only; the plain
  # install stays as it is. A static program names the C library it
  # carries in Built-Using, which CPack cannot write.
  set(CPACK_GLYPHFORM_STATIC ${GLYPHFORM_STATIC})
  set(CPACK_GLYPHFORM_C_LIBRARY_SOURCE "${GLYPHFORM_C_LIBRARY_SOURCE}")
  set(CPACK_GLYPHFORM_C_LIBRARY_VERSION "${GLYPHFORM_C_LIBRARY_VERSION}")
  set(CPACK_GLYPHFORM_C_LIBRARY_PACKAGE "${GLYPHFORM_C_LIBRARY_PACKAGE}")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-files.cmake)
  if(GLYPHFORM_STATIC)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-built-using.cmake)
  endif()
endif()

include(CPack)
