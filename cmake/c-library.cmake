# The C library that a statically linked program carries, for the Debian
# package's Built-Using field and copyright file: the Debian package that
# holds the libc.a which the build's compiler links, found by linking a
# program with the build's compiler and flags and tracing what the linker
# reads. So the package names glibc or musl, or a cross build's library,
# whichever the build used.
#
# Sets GLYPHFORM_C_LIBRARY_SOURCE and GLYPHFORM_C_LIBRARY_VERSION, the source
# package and its version, and GLYPHFORM_C_LIBRARY_PACKAGE, the binary package
# that holds libc.a; all empty when that cannot be told (no dpkg, or a libc.a
# no package holds), which leaves the .deb to fail saying so.
set(GLYPHFORM_C_LIBRARY_SOURCE "")
set(GLYPHFORM_C_LIBRARY_VERSION "")
set(GLYPHFORM_C_LIBRARY_PACKAGE "")

set(probe ${CMAKE_CURRENT_BINARY_DIR}/c-library-probe)
file(WRITE ${probe}.c "int main(void) { return 0; }\n")
separate_arguments(probe_flags UNIX_COMMAND "${CMAKE_C_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
if(CMAKE_SYSROOT)
  list(APPEND probe_flags --sysroot=${CMAKE_SYSROOT})
endif()
if(CMAKE_C_COMPILER_TARGET)
  list(APPEND probe_flags --target=${CMAKE_C_COMPILER_TARGET})
endif()
execute_process(
  COMMAND ${CMAKE_C_COMPILER} ${probe_flags} -static -Wl,--trace ${probe}.c -o ${probe}
  OUTPUT_VARIABLE trace ERROR_VARIABLE trace RESULT_VARIABLE linked)
string(REGEX MATCH "[^\n]*/libc\\.a" libc_archive "${trace}")
find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(linked EQUAL 0 AND libc_archive AND DPKG_QUERY_PROGRAM)
  file(REAL_PATH "${libc_archive}" libc_archive)
  execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -S ${libc_archive}
    OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(owner MATCHES "^([^:, ]+(:[^:, ]+)?): ")
    set(GLYPHFORM_C_LIBRARY_PACKAGE ${CMAKE_MATCH_1})
    execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -W -f "\${source:Package} \${source:Version}"
                            ${GLYPHFORM_C_LIBRARY_PACKAGE}
      OUTPUT_VARIABLE source ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(source MATCHES "^([^ ]+) ([^ ]+)$")
      set(GLYPHFORM_C_LIBRARY_SOURCE ${CMAKE_MATCH_1})
      set(GLYPHFORM_C_LIBRARY_VERSION ${CMAKE_MATCH_2})
    endif()
  endif()
endif()
if(GLYPHFORM_C_LIBRARY_SOURCE)
  message(STATUS "C library the program carries: ${libc_archive}, from ${GLYPHFORM_C_LIBRARY_PACKAGE}"
                 " (source ${GLYPHFORM_C_LIBRARY_SOURCE} ${GLYPHFORM_C_LIBRARY_VERSION})")
else()
  message(STATUS "C library the program carries: not known to dpkg (${libc_archive}); no Debian package can be made")
endif()
