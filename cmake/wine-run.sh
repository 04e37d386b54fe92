#!/usr/bin/env bash
# Runs a Windows program of this build under Wine: the build's
# CMAKE_CROSSCOMPILING_EMULATOR, and usable by hand:
#
#   cmake/wine-run.sh build/windows/tests/conversion/conversion_tests.exe --gtest_filter=...
#
# The program runs in the Wine session of its build tree (prefix, virtual
# display, server; see scripts/wine-session.sh), the one the wine_session test
# fixture started, or the one a caller exported (VELORIN_WINE_SESSION_DIR).
# When none runs, one is started that reuses the build tree's prefix and ends
# itself after some idle time. Output and exit code are the program's.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
shift

# The build tree is the nearest folder above the program that holds a
# CMakeCache.txt; without one (a program copied elsewhere), the current folder.
build_tree_of() {
  local d
  d=$(cd "$(dirname "$1")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  if [ "$d" = / ]; then pwd; else echo "$d"; fi
}

session_dir=${VELORIN_WINE_SESSION_DIR:-}
[ -n "$session_dir" ] || session_dir="$(build_tree_of "$exe")/wine-session"

# Cheap when the session runs: one lock and a few process checks. Its own
# output would mix with the program's, so it goes to the session log.
mkdir -p "$session_dir"
"$here/../scripts/wine-session.sh" ensure "$session_dir" </dev/null >>"$session_dir/ensure.log" 2>&1 ||
  { echo "wine-run: could not start a Wine session in $session_dir (see $session_dir/ensure.log, session.log)" >&2; exit 125; }

# shellcheck disable=SC1091
. "$session_dir/session.env"
exec "$VELORIN_WINE64" "$exe" "$@"
