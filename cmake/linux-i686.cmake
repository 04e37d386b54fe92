# Cross build for Linux on 32-bit x86 (i686) with Debian's i686-linux-gnu
# cross compiler; the tests run under qemu-i386 (package qemu-user).
#
#   cmake --preset linux-i686     (build/linux-i686)
#   ctest --preset linux-i686
set(VELORIN_CROSS_PROCESSOR i686)
set(VELORIN_CROSS_TRIPLET i686-linux-gnu)
set(VELORIN_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
