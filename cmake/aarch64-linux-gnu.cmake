# Cross build for Linux on 64-bit ARM (arm64); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GLYPHFORM_CROSS_TRIPLE aarch64-linux-gnu)
set(GLYPHFORM_DEBIAN_ARCHITECTURE arm64)
set(GLYPHFORM_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
