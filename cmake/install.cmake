# Install rules and packages.
#
# Linux: bin/glyphform, the man page, the licence as the Debian copyright
# file and the examples; `cpack` in the build folder makes a .deb.
# Windows: glyphform.exe, README.txt (the guide for Windows users, with the
# CR LF line ends of a Windows text file) and LICENSE side by side at the top
# of the install tree; `cpack` in the build folder makes a .zip of them, the
# same bytes whoever builds it.
include(GNUInstallDirs)

if(WIN32)
  configure_file(docs/windows-readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS glyphform RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt LICENSE DESTINATION .)
else()
  install(TARGETS glyphform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES docs/glyphform.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES examples/ball.raw examples/ball.raw.out examples/sheet.raw examples/Makefile examples/show-sprite.a
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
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
  # A static program needs no shared libraries; a dynamic one gets its
  # dependencies from dpkg-shlibdeps.
  if(NOT GLYPHFORM_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # The Debian extras (compressed man page, changelog, lintian override) go
  # into the package only; the plain install stays as it is.
  set(CPACK_GLYPHFORM_STATIC ${GLYPHFORM_STATIC})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-files.cmake)
endif()

include(CPack)
