#!/usr/bin/env bash
# cmake/wine-run.sh for the programs of the 32-bit Windows build: the same,
# in a Wine session of a 32-bit prefix (scripts/wine-session.sh,
# VELORIN_WINE_ARCH=win32), which runs them as a 32-bit Windows does.
#
#   cmake/wine32-run.sh build/windows-i686/tests/conversion/conversion_tests.exe
export VELORIN_WINE_ARCH=win32
exec "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" "$@"
