#!/usr/bin/env bash
# Installs, on Debian 12, what building and testing Velorin needs and is not
# there yet. Safe to run again: it asks apt only for missing packages.
#   install-deps.sh            native build, tests, Windows build and Wine,
#                              Linux cross builds and qemu
set -euo pipefail

packages=(
  cmake ninja-build g++ make          # native build
  googletest libgtest-dev libgmock-dev libbenchmark-dev  # tests, benchmarks
  clang libclang-rt-14-dev            # libFuzzer target
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64  # Windows build
  wine wine64                         # running the Windows build
  g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu  # Linux cross builds
  qemu-user                           # running them, and x86 without AVX2
  fonts-wine                          # Wine's own fonts (MS Sans Serif, Marlett): the dialogs as on Windows
  locales                             # the French locale the Wine session runs in
  xvfb xdotool imagemagick x11-apps   # virtual display and screenshots
  zip                                 # the Windows package
  procps psmisc util-linux            # pgrep/pkill, fuser, flock
  e2fsprogs                           # mkfs.ext4, for the power-cut tests
  python3                             # the icon generator (resources/make_icon.py), the CSV read-back test
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Wine session runs in French (system dialogs and message boxes in French,
# as on a French Windows). Wine needs the locale installed: with LANG naming a
# missing one, accented Unix file names come out garbled.
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
  echo "Generating the locale fr_FR.UTF-8"
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i fr_FR -c -f UTF-8 fr_FR.UTF-8
fi

# The posix-threads variant of the cross compiler has std::thread and the
# <charconv> floating-point support the build relies on.
if command -v update-alternatives >/dev/null && [ -x /usr/bin/x86_64-w64-mingw32-g++-posix ]; then
  current=$(readlink -f /usr/bin/x86_64-w64-mingw32-g++ 2>/dev/null || true)
  if [ "$current" != /usr/bin/x86_64-w64-mingw32-g++-posix ]; then
    sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix
    "${sudo_cmd[@]}" update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix
  fi
fi
