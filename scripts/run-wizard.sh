#!/usr/bin/env bash
# Builds velorin.exe and opens the wizard under Wine (Debian 12; installs the
# toolchain and Wine when missing). With a display (DISPLAY set) the wizard
# opens there and this script ends when the wizard is closed. Without one it
# runs on a virtual display, saves a screenshot of the wizard and closes it.
#
# On Windows, run build/windows/wizard/velorin.exe (or the one from the ZIP
# package) directly: it needs nothing but the system's own DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target velorin

exe=$PWD/build/windows/wizard/velorin.exe
session=$PWD/build/windows/quickstart
mkdir -p "$session"

# A person's display is used as it is; otherwise the session brings its own Xvfb.
if [ -n "${DISPLAY:-}" ]; then export VELORIN_WINE_DISPLAY=$DISPLAY; fi
eval "$(scripts/wine-session.sh start "$session")"
trap 'scripts/wine-session.sh stop "$session" >/dev/null 2>&1 || true' EXIT

if [ -n "${VELORIN_WINE_DISPLAY:-}" ]; then
  echo "Velorin is open on $DISPLAY; close it (OK, Escape or the close box) to end."
  (cd "$session" && "$VELORIN_WINE64" "$exe")
  exit 0
fi

(cd "$session" && exec "$VELORIN_WINE64" "$exe") &
wizard=$!
shot=$session/velorin.png
deadline=$((SECONDS + 60))
until xdotool search --name '^Velorin$' >/dev/null 2>&1; do
  kill -0 "$wizard" 2>/dev/null || { echo "velorin.exe ended before its window appeared" >&2; exit 1; }
  ((SECONDS < deadline)) || { echo "the Velorin window did not appear within 60 s" >&2; exit 1; }
  sleep 0.2
done
# The window exists before it has been painted completely: take the picture
# once two captures in a row are the same.
previous=$session/previous.png
import -window root "$previous" 2>/dev/null || true
while :; do
  sleep 0.3
  import -window root "$shot" 2>/dev/null || true
  [ "$(compare -metric AE "$previous" "$shot" null: 2>&1 || true)" = 0 ] && break
  ((SECONDS < deadline)) || break
  mv "$shot" "$previous"
done
rm -f "$previous"
echo "No display here: the wizard ran on a virtual display; screenshot: $shot"
kill "$wizard" 2>/dev/null || true
