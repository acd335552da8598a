# Cross build for Linux on 32-bit ARM with hardware floating point (armhf); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GLYPHFORM_CROSS_TRIPLE arm-linux-gnueabihf)
set(GLYPHFORM_DEBIAN_ARCHITECTURE armhf)
set(GLYPHFORM_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
