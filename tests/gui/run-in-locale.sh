#!/usr/bin/env bash
# Runs a Windows program of the build in the build's live Wine session (the
# one the wine_session test fixture started), but in the locale LOCALE
# instead of the session's. Wine takes a program's ANSI code page and its
# language from the program's locale, so the program, and the programs it
# starts, run as on a Windows of that language (ru_RU.UTF-8: code page 1251,
# ja_JP.UTF-8: 932), on the same prefix, display and server, at the
# session's own DPI, without the cost of a second session.
#
#   tests/gui/run-in-locale.sh SESSION_DIR LOCALE PROGRAM.exe [ARGUMENTS...]
#
# Output and exit code are the program's; 125 when the session or the locale
# is missing.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 SESSION_DIR LOCALE PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
session_dir=$1
wanted=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# "ru_RU.UTF-8" is listed as "ru_RU.utf8". Without the locale the program
# would run in Wine's default code page, 1252, and prove nothing.
normalised() { local l=${1,,}; echo "${l//-/}"; }
installed=no
while IFS= read -r have; do
  [ "$(normalised "$have")" = "$(normalised "$wanted")" ] && installed=yes
done < <(locale -a 2>/dev/null)
[ "$installed" = yes ] || {
  echo "run-in-locale: the locale $wanted is not installed (localedef -i ${wanted%%.*} -f UTF-8 $wanted)" >&2
  exit 125
}

# As cmake/wine-run.sh does before every program: the session is checked,
# and the programs started next get the session's own DPI, whatever DPI a
# test before asked for.
session=$here/../../scripts/wine-session.sh
env -u VELORIN_WINE_DPI "$session" ensure "$session_dir" </dev/null >>"$session_dir/ensure.log" 2>&1 ||
  { echo "run-in-locale: no Wine session in $session_dir (see $session_dir/ensure.log)" >&2; exit 125; }
exports=$("$session" env "$session_dir") || exit 125
eval "$exports"
export LANG=$wanted LC_ALL=$wanted
exec "$VELORIN_WINE64" "$@"
