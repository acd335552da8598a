# Cross build for Linux on another processor, with Debian's cross compiler
# for GLYPHFORM_CROSS_TRIPLE. The toolchain file of each processor sets that,
# CMAKE_SYSTEM_PROCESSOR, GLYPHFORM_DEBIAN_ARCHITECTURE (its name in a .deb)
# and GLYPHFORM_QEMU_NAME, its qemu-user program, before it includes this
# one. Programs run under qemu-user named as the emulator, not registered
# with the kernel: every program is linked statically, so that qemu needs
# none of the target's libraries, and a test program starts the programs it
# tests through the same emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${GLYPHFORM_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GLYPHFORM_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${GLYPHFORM_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(GLYPHFORM_QEMU ${GLYPHFORM_QEMU_NAME})
if(GLYPHFORM_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHFORM_QEMU})
else()
  # The tests then fail, each saying that it cannot run the emulator.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLYPHFORM_QEMU_NAME})
endif()
