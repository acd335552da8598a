# The version resource and the application manifest of glyphform.exe, filled
# from the project's version and the copyright line of LICENSE and compiled
# by the resource compiler (windres).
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

set(GLYPHFORM_MANIFEST_FILE ${PROJECT_BINARY_DIR}/glyphform.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/windows/glyphform.exe.manifest.in ${GLYPHFORM_MANIFEST_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/windows/glyphform.rc.in ${PROJECT_BINARY_DIR}/glyphform.rc @ONLY)
# windres reports no dependencies, so the manifest it embeds is named here.
set_source_files_properties(${PROJECT_BINARY_DIR}/glyphform.rc PROPERTIES OBJECT_DEPENDS ${GLYPHFORM_MANIFEST_FILE})
# A target of their own keeps the C++ options away from the resource compiler.
add_library(glyphform_resources OBJECT ${PROJECT_BINARY_DIR}/glyphform.rc)
target_link_libraries(glyphform PRIVATE glyphform_resources)
