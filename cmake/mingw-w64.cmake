# Shared part of the Windows cross builds (cmake/mingw-w64-<processor>.cmake
# set CMAKE_SYSTEM_PROCESSOR, VELORIN_MINGW_TRIPLET and VELORIN_WINE_RUN, the
# script that runs a program of the build under Wine, then include this
# file): Debian's mingw-w64 compilers, posix-threads variant.
set(CMAKE_SYSTEM_NAME Windows)

# The posix variant has std::thread and full <charconv>; the win32 variant
# of the same compiler lacks both.
set(CMAKE_C_COMPILER ${VELORIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELORIN_MINGW_TRIPLET}-g++-posix)
# CMake derives the binutils' names from the compiler's name, which the
# "-posix" suffix defeats; name them.
set(CMAKE_AR ${VELORIN_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELORIN_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${VELORIN_MINGW_TRIPLET}-strip CACHE FILEPATH "")
set(CMAKE_RC_COMPILER ${VELORIN_MINGW_TRIPLET}-windres)
# The resource script is stored as Windows-1252 and its texts must stay those
# bytes; without a code page windres reads it as ASCII and mangles "é".
set(CMAKE_RC_FLAGS_INIT "--codepage=1252")

# Libraries and headers come from the mingw sysroot only; programs (the
# build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELORIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs every Windows test program (and try_run) under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELORIN_WINE_RUN})
