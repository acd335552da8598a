# Cross build for Linux on s390x, a big-endian processor; see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GLYPHFORM_CROSS_TRIPLE s390x-linux-gnu)
set(GLYPHFORM_DEBIAN_ARCHITECTURE s390x)
set(GLYPHFORM_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
