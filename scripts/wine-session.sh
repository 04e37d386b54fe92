#!/usr/bin/env bash
# The Wine session the Windows build runs in: a Wine prefix of its own, a
# virtual X display (Xvfb) on a free display number and a long-lived
# wineserver, warmed up so that Wine's helper processes (services, explorer)
# are already running before any test program starts and never hold a test's
# output pipe open.
#
#   wine-session.sh start DIR    fresh prefix DIR/prefix, Xvfb, server; prints
#                                `export` lines (eval "$(wine-session.sh start DIR)")
#   wine-session.sh stop DIR     ends every Wine process of the prefix, the
#                                server and the Xvfb of the session in DIR
#   wine-session.sh ensure DIR   keeps a live session in DIR, or starts one that
#                                reuses the prefix and ends itself after
#                                VELORIN_WINE_LINGER seconds (default 120)
#                                without Windows programs; then sets the DPI
#                                for the programs started next (below)
#   wine-session.sh env DIR      prints the `export` lines of the live session
#
# DIR/session.env holds the variables; cmake/wine-run.sh sources it.
# Environment: VELORIN_XVFB_FIRST_DISPLAY (default 90), the first display
# number tried; VELORIN_WINE_DISPLAY, an X display to use instead of a new
# Xvfb (e.g. :0, to see the windows); VELORIN_WINE_LANG (default
# fr_FR.UTF-8, so that the system's dialogs and message boxes speak French as
# on a French Windows), the locale Wine runs in; it must be installed
# (scripts/install-deps.sh generates fr_FR.UTF-8).
#
# VELORIN_WINE_DPI (48 to 480, e.g. 120, 144, 192 for 125, 150, 200 %): the
# screen's DPI as the Windows programs see it. Wine reads it (LogPixels of
# HKCU\Control Panel\Desktop) when a program starts, so one session serves
# several DPIs one after the other: given to `start`, it is the session's own
# DPI (default 96), and its Xvfb screen grows from 1024 x 768 in proportion;
# given to `ensure` (cmake/wine-run.sh calls it before every program), the
# program started next runs at that DPI, and without it at the session's own.
# Programs at different DPIs must not run at the same time in one session
# (the tests never do: they all hold the CTest lock velorin_display).
#
# The prefix gets Wine's own fonts (Debian's fonts-wine) in its
# windows/Fonts folder: this Wine does not load them from where the package
# puts them, and without them the dialogs' "MS Sans Serif" falls back to a
# wider font that cuts the labels, and the caption buttons lose Marlett's
# symbols.
set -euo pipefail

die() { echo "wine-session: $*" >&2; exit 1; }

find_wine_tools() {
  arch=${VELORIN_WINE_ARCH:-win64}
  case "$arch" in
    win64)
      wine64=$(command -v wine64 || true)
      [ -n "$wine64" ] || { [ -x /usr/lib/wine/wine64 ] && wine64=/usr/lib/wine/wine64; } ||
        die "wine64 not found (Debian: apt-get install wine wine64)"
      wine64=$(readlink -f "$wine64")
      keeper_compiler=x86_64-w64-mingw32-g++-posix
      ;;
    win32)
      # The 32-bit loader, under the same variable: everything below runs
      # "the session's Wine".
      wine64=/usr/lib/wine/wine
      [ -x "$wine64" ] ||
        die "32-bit Wine not found (Debian: dpkg --add-architecture i386; apt-get install wine32)"
      keeper_compiler=i686-w64-mingw32-g++-posix
      ;;
    *) die "VELORIN_WINE_ARCH must be win64 or win32, not $arch" ;;
  esac
  # The server binary itself rather than Debian's wrapper script, so that the
  # process id of a server started here is the server's.
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver) || die "wineserver not found"
  command -v Xvfb >/dev/null || die "Xvfb not found (Debian: apt-get install xvfb)"
  [ -f "$wine_fonts_dir/marlett.ttf" ] && [ -f "$wine_fonts_dir/sserife.fon" ] ||
    die "Wine's fonts are missing from $wine_fonts_dir (Debian: apt-get install fonts-wine)"
}

# Polls until the command succeeds, for at most $1 seconds; gives up at once
# when the command answers 2 (what it waits for can no longer happen).
wait_until() {
  local seconds=$1 rc
  shift
  local deadline=$((SECONDS + seconds))
  while :; do
    rc=0
    "$@" || rc=$?
    ((rc == 0)) && return 0
    ((rc == 2)) && return 1
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

is_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

# True when the locale $1 is installed ("fr_FR.UTF-8" matches "fr_FR.utf8").
locale_installed() {
  local wanted have
  wanted=$(normalised_locale "$1")
  while IFS= read -r have; do
    [ "$(normalised_locale "$have")" = "$wanted" ] && return 0
  done < <(locale -a 2>/dev/null)
  return 1
}
normalised_locale() { local l=${1,,}; echo "${l//-/}"; }

# Wine's own fonts, where Debian's fonts-wine installs them.
wine_fonts_dir=/usr/share/wine/fonts

# Copies Wine's own fonts into the prefix, where this Wine looks for them.
install_wine_fonts() {
  local fonts="$prefix/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -u "$wine_fonts_dir"/*.ttf "$wine_fonts_dir"/*.fon "$fonts"/ ||
    die "could not copy Wine's fonts into $fonts"
}

# The socket of the server with process id $1. The server works in the folder
# of its socket (where that folder lies differs between Wine builds).
server_socket_of() {
  local cwd
  cwd=$(readlink "/proc/$1/cwd" 2>/dev/null) || return 1
  echo "$cwd/socket"
}

# Starts Xvfb on the first free display from VELORIN_XVFB_FIRST_DISPLAY up.
# The probe runs under a machine-wide lock so that two sessions starting at the
# same time cannot pick the same number; Xvfb's own lock file is the final word.
start_xvfb() {
  local log=$1 n=${VELORIN_XVFB_FIRST_DISPLAY:-90} last
  # A screen of the same size in inches at every DPI: 1024 x 768 at 96.
  local screen="$((1024 * session_dpi / 96))x$((768 * session_dpi / 96))x24"
  last=$((n + 100))
  exec 8>/tmp/velorin-xvfb-probe.lock
  flock 8
  for ((; n < last; n++)); do
    if [ -e "/tmp/.X$n-lock" ]; then
      local owner
      owner=$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null || true)
      is_alive "$owner" && continue
    fi
    [ -S "/tmp/.X11-unix/X$n" ] && ! [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset \
      </dev/null >>"$log" 2>&1 8>&- 9>&- &
    xvfb_pid=$!
    if wait_until 10 xvfb_ready "$n"; then
      display=":$n"
      exec 8>&-
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  exec 8>&-
  die "no free X display between ${VELORIN_XVFB_FIRST_DISPLAY:-90} and $((last - 1))"
}

xvfb_ready() {
  is_alive "$xvfb_pid" || return 2
  [ -S "/tmp/.X11-unix/X$1" ]
}

# The DPI asked for in $1 (empty: $2), checked.
wanted_dpi() {
  local dpi=${1:-$2}
  [[ "$dpi" =~ ^[0-9]+$ ]] && ((dpi >= 48 && dpi <= 480)) ||
    die "VELORIN_WINE_DPI must be a whole number from 48 to 480, not '$dpi'"
  echo "$dpi"
}

# Sets the DPI of the programs started from now on in the live session to $1.
# DIR/dpi records the value last written, so that the usual case (no change)
# starts no Wine process; it is removed before a write and rewritten after
# it, so that an interrupted write is redone next time.
apply_dpi() {
  local dpi=$1
  [ "$(cat "$dir/dpi" 2>/dev/null || true)" = "$dpi" ] && return 0
  rm -f "$dir/dpi"
  (
    # shellcheck disable=SC1091
    . "$dir/session.env"
    "$VELORIN_WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$dpi" /f </dev/null >>"$dir/session.log" 2>&1 9>&-
  ) || die "could not set LogPixels=$dpi (see $dir/session.log)"
  echo "$dpi" >"$dir/dpi"
}

write_env() {
  local file=$1
  {
    printf "export VELORIN_WINE_SESSION_DIR='%s'\n" "$dir"
    printf "export WINEPREFIX='%s'\n" "$prefix"
    printf "export WINEDEBUG='-all'\n"
    printf "export WINEDLLOVERRIDES='mscoree,mshtml='\n"
    printf "export WINEARCH='%s'\n" "$arch"
    printf "export DISPLAY='%s'\n" "$display"
    printf "export LANG='%s'\n" "$lang"
    printf "export LC_ALL='%s'\n" "$lang"
    printf "export VELORIN_WINE64='%s'\n" "$wine64"
    printf "export WINELOADER='%s'\n" "$wine64"
    printf "export VELORIN_WINESERVER='%s'\n" "$wineserver"
    printf "export VELORIN_XVFB_PID='%s'\n" "$xvfb_pid"
    printf "export VELORIN_WINESERVER_PID='%s'\n" "$server_pid"
    printf "export VELORIN_WATCHER_PID='%s'\n" "${watcher_pid:-}"
    printf "export VELORIN_KEEPER_PID='%s'\n" "${keeper_pid:-}"
    printf "export VELORIN_WINE_SESSION_DPI='%s'\n" "$session_dpi"
  } >"$file.tmp"
  mv "$file.tmp" "$file"
}

# True when DIR/session.env describes a session whose display and server run.
session_alive() {
  [ -f "$dir/session.env" ] || return 1
  (
    load_env
    { [ -z "$VELORIN_XVFB_PID" ] || is_alive "$VELORIN_XVFB_PID"; } &&
      is_alive "$VELORIN_WINESERVER_PID" &&
      [ -S "$(server_socket_of "$VELORIN_WINESERVER_PID")" ]
  )
}

# $1: "fresh" (new prefix, server until stopped; its DPI VELORIN_WINE_DPI)
# or "reuse" (keep the prefix, server and display end themselves after the
# linger time; its DPI 96).
start_session() {
  local mode=$1 log="$dir/session.log"
  session_dpi=96
  if [ "$mode" = fresh ]; then session_dpi=$(wanted_dpi "${VELORIN_WINE_DPI:-}" 96); fi
  find_wine_tools
  lang=${VELORIN_WINE_LANG:-fr_FR.UTF-8}
  locale_installed "$lang" ||
    die "the locale $lang is not installed (scripts/install-deps.sh generates fr_FR.UTF-8)"
  prefix="$dir/prefix"
  if [ "$mode" = fresh ]; then rm -rf "$prefix"; fi
  mkdir -p "$prefix"
  : >"$log"
  rm -f "$dir/dpi"

  xvfb_pid=
  if [ -n "${VELORIN_WINE_DISPLAY:-}" ]; then
    display=$VELORIN_WINE_DISPLAY
  else
    start_xvfb "$log"
  fi

  export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DISPLAY="$display" LANG="$lang" LC_ALL="$lang" WINELOADER="$wine64"
  local persist=-p
  [ "$mode" = reuse ] && persist="-p${VELORIN_WINE_LINGER:-120}"
  # In the foreground (-f) so that its process id is ours to wait for.
  setsid "$wineserver" -f "$persist" </dev/null >>"$log" 2>&1 9>&- &
  server_pid=$!
  wait_until 20 server_ready || die "wineserver did not start (see $log)"

  # Boots the prefix and starts Wine's helper processes now, with their output
  # going to the log: a helper started later by a test would inherit, and hold
  # open, the test's output pipe.
  "$wine64" wineboot --init </dev/null >>"$log" 2>&1 9>&- || die "wineboot failed (see $log)"
  # Every program started from now on finds them; the helpers that wineboot
  # started draw no text.
  install_wine_fonts
  # No window manager runs on Xvfb: Wine draws the window frames itself, and
  # closing a window no longer waits for a manager's answer. On a display of
  # the user's, the windows stay under the user's window manager.
  local managed=N
  [ -n "$xvfb_pid" ] || managed=Y
  "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$managed" /f \
    </dev/null >>"$log" 2>&1 9>&- || die "could not set Managed=$managed (see $log)"

  # A session that lives until it is stopped keeps its desktop open (see
  # wine-desktop-keeper.cpp); one that ends itself when idle must not, since
  # the keeper would never let it become idle.
  keeper_pid=
  if [ "$mode" = fresh ]; then start_desktop_keeper "$log"; fi

  write_env "$dir/session.env"
  apply_dpi "$session_dpi"

  watcher_pid=
  if [ "$mode" = reuse ]; then
    # The server ends on its own once idle; the display follows it.
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; [ -z "$2" ] || kill "$2" 2>/dev/null' \
      watcher "$server_pid" "$xvfb_pid" </dev/null >/dev/null 2>&1 9>&- &
    watcher_pid=$!
  fi
  write_env "$dir/session.env"
}

start_desktop_keeper() {
  local log=$1 source keeper="$dir/desktop-keeper.exe"
  source="$(dirname "${BASH_SOURCE[0]}")/wine-desktop-keeper.cpp"
  if [ ! "$keeper" -nt "$source" ] &&
    ! "$keeper_compiler" -O2 -mwindows -static -o "$keeper" "$source" >>"$log" 2>&1; then
    echo "wine-session: desktop keeper not built; a window may wait 10 s for Wine's desktop" >&2
    return 0
  fi
  setsid "$wine64" "$keeper" </dev/null >>"$log" 2>&1 9>&- &
  keeper_pid=$!
}

server_ready() {
  is_alive "$server_pid" || return 2
  local socket
  socket=$(server_socket_of "$server_pid") && [ -S "$socket" ]
}

# Reads DIR/session.env into variables of this shell.
load_env() {
  eval "$(sed 's/^export //' "$dir/session.env")"
}

# Ends the session described by DIR/session.env: the server with every Wine
# process of the prefix, then the display. Processes that escaped the server
# (still running Wine's loader with this prefix in their environment) are
# ended one by one by their id.
stop_session() {
  [ -f "$dir/session.env" ] || return 0
  load_env
  if is_alive "$VELORIN_WATCHER_PID"; then kill "$VELORIN_WATCHER_PID" 2>/dev/null || true; fi
  if [ -d "$WINEPREFIX" ]; then
    WINEPREFIX="$WINEPREFIX" "$VELORIN_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  fi
  wait_until 15 not_alive "$VELORIN_WINESERVER_PID" ||
    kill -KILL "$VELORIN_WINESERVER_PID" 2>/dev/null || true
  local pid
  for pid in $(wine_processes_of "$WINEPREFIX" "$(dirname "$VELORIN_WINE64")"); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  if is_alive "$VELORIN_XVFB_PID"; then
    kill "$VELORIN_XVFB_PID" 2>/dev/null || true
    wait_until 10 not_alive "$VELORIN_XVFB_PID" || kill -KILL "$VELORIN_XVFB_PID" 2>/dev/null || true
  fi
  rm -f "$dir/session.env" "$dir/dpi"
}

not_alive() { ! is_alive "$1"; }

# Ids of the processes whose program lies in Wine's folder $2 and whose
# environment names the prefix $1.
wine_processes_of() {
  local p exe entries entry
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [[ "$exe" == "$2"/* ]] || continue
    mapfile -d '' entries <"$p/environ" 2>/dev/null || continue
    for entry in "${entries[@]}"; do
      if [ "$entry" = "WINEPREFIX=$1" ]; then echo "${p#/proc/}"; break; fi
    done
  done
}

main() {
  [ $# -eq 2 ] || die "usage: $0 start|stop|ensure|env DIR"
  local command=$1
  mkdir -p "$2"
  dir=$(cd "$2" && pwd)
  exec 9>"$dir/session.lock"
  flock 9
  case "$command" in
    start)
      stop_session
      start_session fresh
      cat "$dir/session.env"
      ;;
    ensure)
      session_alive || { stop_session; start_session reuse; }
      load_env
      dpi=$(wanted_dpi "${VELORIN_WINE_DPI:-}" "${VELORIN_WINE_SESSION_DPI:-96}")
      apply_dpi "$dpi"
      ;;
    stop)
      stop_session
      ;;
    env)
      session_alive || die "no Wine session running in $dir"
      cat "$dir/session.env"
      ;;
    *) die "unknown command $command" ;;
  esac
}

main "$@"
