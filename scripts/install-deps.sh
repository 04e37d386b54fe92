#!/usr/bin/env bash
# Installs, on Debian 12, what building and testing Velorin needs and is not
# there yet. Safe to run again: it asks apt only for missing packages.
#   install-deps.sh            native build, tests, Windows builds (64 and 32
#                              bits) and Wine, Linux cross builds and qemu
#   install-deps.sh --dry-run  says what it would do here, and does nothing
#   install-deps.sh --list     every package it needs, one a line (what a
#                              fresh Debian 12 gets)
set -euo pipefail

mode=install
case "${1:-}" in
  "") ;;
  --dry-run) mode=dry-run ;;
  --list) mode=list ;;
  *) echo "usage: $0 [--dry-run | --list]" >&2; exit 2 ;;
esac

packages=(
  cmake ninja-build g++ make          # native build
  googletest libgtest-dev libgmock-dev libbenchmark-dev  # tests, benchmarks
  clang libclang-rt-14-dev            # libFuzzer target
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64  # Windows build
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686      # 32-bit Windows build
  wine wine64                         # running the Windows build
  wine32:i386                         # running the 32-bit Windows build (i386 architecture)
  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu  # Linux cross builds
  qemu-user                           # running them, and x86 without AVX2
  fonts-wine                          # Wine's own fonts (MS Sans Serif, Marlett): the dialogs as on Windows
  locales                             # the locales below
  xvfb xdotool imagemagick x11-apps   # virtual display and screenshots
  zip                                 # the Windows package
  procps psmisc util-linux            # pgrep/pkill, fuser, flock
  e2fsprogs                           # mkfs.ext4, for the power-cut tests
  python3                             # the icon generator (resources/make_icon.py), the CSV read-back test
)

if [ "$mode" = list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Runs the command, or only says it with --dry-run.
run() {
  if [ "$mode" = dry-run ]; then
    echo "would run: $*"
  else
    "${sudo_cmd[@]}" "$@"
  fi
}

# wine32 is a package of the i386 architecture, which apt knows of only once
# dpkg has it (and apt-get update has read its lists).
added_architecture=no
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  run dpkg --add-architecture i386
  added_architecture=yes
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  run apt-get update -qq
  run env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ "$added_architecture" = yes ]; then
  run apt-get update -qq
fi

# The Wine sessions run in French (system dialogs and message boxes in
# French, as on a French Windows); the Unicode tests run them in Russian and
# Japanese too. Wine needs the locale installed: with LANG naming a missing
# one, accented Unix file names come out garbled. Each locale is made active
# in /etc/locale.gen and built by locale-gen: the locales package rebuilds
# the locale archive from that file whenever apt runs its trigger, and a
# locale made by a bare localedef was seen lost then.
locales=(fr_FR.UTF-8 ru_RU.UTF-8 ja_JP.UTF-8)
locale_file=/etc/locale.gen
regenerate=no
for l in "${locales[@]}"; do
  line="$l UTF-8"
  if ! grep -qx "$line" "$locale_file" 2>/dev/null; then
    echo "Adding $line to $locale_file"
    if grep -qx "# *$line" "$locale_file" 2>/dev/null; then
      run sed -i "s/^# *$line\$/$line/" "$locale_file"
    elif [ "$mode" = dry-run ]; then
      echo "would append: $line >> $locale_file"
    else
      echo "$line" | "${sudo_cmd[@]}" tee -a "$locale_file" >/dev/null
    fi
    regenerate=yes
  fi
  locale -a 2>/dev/null | grep -qix "${l%%.*}.utf-\?8" || regenerate=yes
done
if [ "$regenerate" = yes ]; then
  echo "Generating the locales ${locales[*]}"
  run locale-gen
fi

# The posix-threads variant of the cross compiler has std::thread and the
# <charconv> floating-point support the build relies on.
if command -v update-alternatives >/dev/null && [ -x /usr/bin/x86_64-w64-mingw32-g++-posix ]; then
  current=$(readlink -f /usr/bin/x86_64-w64-mingw32-g++ 2>/dev/null || true)
  if [ "$current" != /usr/bin/x86_64-w64-mingw32-g++-posix ]; then
    run update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix
    run update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix
  fi
fi
