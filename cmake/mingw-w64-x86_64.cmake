# Cross build for 64-bit Windows with mingw-w64 (Debian's posix-threads
# variant), tests run under Wine through cmake/wine-run.sh.
#
#   cmake --preset windows          (build/windows)
#   ctest --preset windows          (starts its own Wine session: wine_session fixture)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELORIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(VELORIN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
