# Cross build for 32-bit Windows with mingw-w64 (Debian's posix-threads
# variant, packages g++-mingw-w64-i686-posix and binutils-mingw-w64-i686);
# the arithmetic is SSE2's (cmake/VelorinArithmetic.cmake). Tests run under
# 32-bit Wine (Debian's wine32) in a 32-bit prefix, as on a 32-bit Windows,
# through cmake/wine32-run.sh.
#
#   cmake --preset windows-i686     (build/windows-i686)
#   ctest --preset windows-i686     (a part of the tests; see CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELORIN_MINGW_TRIPLET i686-w64-mingw32)
set(VELORIN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine32-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
