# The program on musl, statically linked: one file that runs on any Linux of
# this processor and carries musl's C library (MIT licence) instead of
# glibc's. Debian's musl-dev has the C library and its start files, musl-tools
# the gcc wrapper musl-gcc, and nothing has a C++ library built for musl.
#
# None is needed. The program uses the C++ library's headers for templates
# and inline functions alone (string_view, span, optional, algorithm, the
# placement new), throws no exception, asks no type at run time and links as
# a C program (CMakeLists.txt), so nothing of libstdc++ or libsupc++ is
# linked: only musl's libc and gcc's libgcc, the compiler's own helpers. A
# call into the C++ library, or into glibc, that creeps in fails the link,
# since neither library is linked to resolve it. The test programs need the
# C++ library whole, and stay on glibc (the musl preset builds them apart).
#
# Compiling: -nostdinc drops glibc's headers; then come the C++ library's
# headers, musl's, and the compiler's own (stddef.h, stdarg.h and the like),
# musl-gcc's order with the C++ headers in front, so that their include_next
# of a C header reaches musl's. The C++ library's configuration headers were
# made for glibc and test its version with __GLIBC_PREREQ: musl has no such
# version, so the test answers "none", which keeps the portable paths. The
# C++ thread support is made for glibc beyond that (its locale type, its
# pthread_cond_clockwait) and does not compile here: the program does not
# use <atomic> or the threads.
#
# Linking: the program links as a C program, through musl-gcc, which
# names musl's start files, libc and the folder of its libraries beside
# gcc's libgcc. Always static: Debian ships musl's dynamic loader only with
# its own package, which a system that runs the program need not have.
set(musl_target ${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-musl)
set(musl_headers /usr/include/${musl_target})
find_program(musl_gcc musl-gcc)
if(NOT EXISTS ${musl_headers}/stdio.h OR NOT musl_gcc)
  message(FATAL_ERROR "musl for ${musl_target} not found: install musl-dev and musl-tools (scripts/install-deps)")
endif()
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# The compiler's own headers, and the C++ library's, as g++ searches them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE search COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n [^\n]*/c\\+\\+/[^\n]*" cxx_headers "${search}")
list(TRANSFORM cxx_headers STRIP)
if(NOT cxx_headers)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} names no C++ header folder:\n${search}")
endif()

set(CMAKE_C_FLAGS_INIT "-nostdinc")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc '-D__GLIBC_PREREQ(major,minor)=0'")
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${musl_headers} ${compiler_headers})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${cxx_headers} ${musl_headers} ${compiler_headers})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# CMake's own rule for a C program, with musl-gcc as the driver.
set(CMAKE_C_LINK_EXECUTABLE "${musl_gcc} <FLAGS> <CMAKE_C_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
