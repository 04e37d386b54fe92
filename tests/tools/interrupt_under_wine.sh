#!/usr/bin/env bash
# Ctrl-C in the terminal that runs velorin-convert.exe under Wine: Wine turns
# the SIGINT into the console's Ctrl-C event, which the program must handle
# as on Windows: remove its new file, keep the old velorin.bin, say so in
# French and end with status 1.
#
#   interrupt_under_wine.sh RUNNER CONVERTER.exe SAMPLE
#
# RUNNER runs a Windows program (the build's emulator, cmake/wine-run.sh);
# it replaces itself with the program, so its process id is the program's.
set -euo pipefail

runner=$1
converter=$2
sample=$3

work=$(mktemp -d)
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -z "${pid:-}" ] || kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bases"
printf 'ancien velorin.bin' >"$work/bases/velorin.bin"
mkfifo "$work/source"

"$runner" "$converter" "$(windows_path "$work/source")" "$(windows_path "$work/bases")" \
  >"$work/stdout" 2>"$work/stderr" &
pid=$!
# Opening the pipe waits for the program to open its source: it runs and its
# handler is in place. Then several blocks of records' worth of lines.
exec 3>"$work/source"
for _ in $(seq 1000); do cat "$sample" >&3; done
kill -INT "$pid"
# Should the event have come just before the program went back to wait for
# input, the end of the input lets it see it.
exec 3>&-
status=0
wait "$pid" || status=$?
pid=

echo "exit status $status"
echo "stderr: $(LC_ALL=C tr -c '[:print:]\n' '?' <"$work/stderr")"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
grep -q "^Conversion interrompue : le fichier .*velorin.bin n'a pas " "$work/stderr" ||
  fail "no interruption message"
[ ! -s "$work/stdout" ] || fail "something on standard output"
[ "$(ls -A "$work/bases")" = velorin.bin ] || fail "left in the folder: $(ls -A "$work/bases")"
[ "$(cat "$work/bases/velorin.bin")" = 'ancien velorin.bin' ] || fail "velorin.bin changed"
echo "interrupted cleanly"
