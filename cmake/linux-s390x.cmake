# Cross build for Linux on IBM Z (s390x, big-endian) with Debian's s390x-linux-gnu
# cross compiler; the tests run under qemu-s390x (package qemu-user).
#
#   cmake --preset linux-s390x     (build/linux-s390x)
#   ctest --preset linux-s390x
set(VELORIN_CROSS_PROCESSOR s390x)
set(VELORIN_CROSS_TRIPLET s390x-linux-gnu)
set(VELORIN_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
