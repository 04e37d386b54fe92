# Cross build for Linux on 64-bit ARM (aarch64) with Debian's aarch64-linux-gnu
# cross compiler; the tests run under qemu-aarch64 (package qemu-user).
#
#   cmake --preset linux-aarch64     (build/linux-aarch64)
#   ctest --preset linux-aarch64
set(VELORIN_CROSS_PROCESSOR aarch64)
set(VELORIN_CROSS_TRIPLET aarch64-linux-gnu)
set(VELORIN_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
