# Shared part of the Linux cross builds (cmake/linux-<processor>.cmake set
# VELORIN_CROSS_PROCESSOR, VELORIN_CROSS_TRIPLET and VELORIN_CROSS_QEMU, then
# include this file): Debian's cross compiler for the triplet, its libraries
# and headers from /usr/<triplet>, and the test programs run under qemu's
# user-mode emulation of the processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VELORIN_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${VELORIN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELORIN_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${VELORIN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu runs the programs with the target's dynamic loader and libraries from
# /usr/<triplet> (-L). The loader looks libraries up in /etc/ld.so.cache, and
# qemu, finding none under the prefix, hands it the host's: on a host with
# 32-bit x86 libraries (libc6-i386) an i686 program then runs with the host's
# libc.so.6 beside the cross loader of another release, and hangs in fork().
# LD_LIBRARY_PATH, searched before the cache, keeps the target's own.
find_program(VELORIN_CROSS_QEMU_PROGRAM ${VELORIN_CROSS_QEMU})
if(VELORIN_CROSS_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELORIN_CROSS_QEMU_PROGRAM}
      -L /usr/${VELORIN_CROSS_TRIPLET}
      -E LD_LIBRARY_PATH=/usr/${VELORIN_CROSS_TRIPLET}/lib)
else()
  message(WARNING "${VELORIN_CROSS_QEMU} was not found (package qemu-user): "
                  "the ${VELORIN_CROSS_PROCESSOR} programs build, but their tests cannot run")
endif()
