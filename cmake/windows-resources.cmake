# The version resource and the application manifest of glyphform.exe, filled
# from the project's version and the copyright line of LICENSE and compiled
# by the resource compiler (windres), and the image version of its header.
enable_language(RC)

# Windows versions have four numbers: 1.0.0 is 1,0,0,0 in the resource and
# 1.0.0.0 in the manifest.
string(REPLACE "." ";" version_parts "${PROJECT_VERSION}.0.0.0")
list(SUBLIST version_parts 0 4 version_parts)
list(JOIN version_parts "," GLYPHFORM_VERSION_NUMBERS)
list(JOIN version_parts "." GLYPHFORM_VERSION_DOTTED)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT copyright_line MATCHES "^Copyright \\(c\\) ([0-9]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(GLYPHFORM_COPYRIGHT_YEAR ${CMAKE_MATCH_1})
set(GLYPHFORM_COPYRIGHT_HOLDER ${CMAKE_MATCH_2})

# The PE header's image version is the version's major and minor number,
# as the resource's is. CMake's link line names the target's VERSION as the
# image version, 0.0 without one; but a VERSION would also rename the program
# glyphform.exe-1.0 behind a link. The linker takes the last of the options,
# and the libraries come after CMake's.
target_link_libraries(glyphform PRIVATE
  -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})

# windows_resources(TARGET MANIFEST): compiles the resources with MANIFEST,
# a manifest file in the build folder, into TARGET.
function(windows_resources target manifest)
  set(GLYPHFORM_MANIFEST_FILE ${manifest})
  set(resources ${PROJECT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/src/windows/glyphform.rc.in ${resources} @ONLY)
  # windres reports no dependencies, so the manifest it embeds is named here.
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${manifest})
  # A target of their own keeps the C++ options away from the resource compiler.
  add_library(${target}_resources OBJECT ${resources})
  target_link_libraries(${target} PRIVATE ${target}_resources)
endfunction()

# The manifest of glyphform.exe asks for the UTF-8 code page. A test copy of
# the program runs without that setting, as on a Windows older than 10
# version 1903: the system's ANSI code page stays in force.
file(READ ${PROJECT_SOURCE_DIR}/src/windows/utf8-code-page.xml GLYPHFORM_CODE_PAGE_SETTING)
set(GLYPHFORM_MANIFEST_FILE ${PROJECT_BINARY_DIR}/glyphform.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/windows/glyphform.exe.manifest.in ${GLYPHFORM_MANIFEST_FILE} @ONLY)
windows_resources(glyphform ${GLYPHFORM_MANIFEST_FILE})

set(GLYPHFORM_CODE_PAGE_SETTING "")
set(GLYPHFORM_SYSTEM_CODE_PAGE_MANIFEST ${PROJECT_BINARY_DIR}/glyphform_system_code_page.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/windows/glyphform.exe.manifest.in ${GLYPHFORM_SYSTEM_CODE_PAGE_MANIFEST} @ONLY)
