#!/usr/bin/env bash
# Builds Velorin and runs every test: the native build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows build under Wine
# (unit tests and the GUI end-to-end tests on a virtual display), and a short
# fuzzing run. Installs what is missing first (Debian 12).
#
#   scripts/run-tests.sh            everything
#   VELORIN_STAGES="native windows" scripts/run-tests.sh   only some stages
#   VELORIN_FUZZ_SECONDS=60 ...     length of the fuzzing run (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${VELORIN_STAGES:-"native asan windows fuzz"}
fuzz_seconds=${VELORIN_FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh

want() { [[ " $stages " == *" $1 "* ]]; }
banner() { printf '\n===== %s =====\n' "$*"; }

if want native; then
  banner "native build and tests"
  cmake --preset native
  cmake --build --preset native -j "$jobs"
  ctest --preset native -j "$jobs"
fi

if want asan; then
  banner "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake --preset native-asan
  cmake --build --preset native-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset native-asan -j "$jobs"
fi

if want windows; then
  banner "Windows build, tests under Wine"
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  # The Wine session (prefix, virtual display, server) is a test fixture, so
  # the Windows tests run one after the other inside it.
  ctest --preset windows
  cmake --build --preset windows --target package
fi

if want fuzz && [ -x fuzz/run-fuzz.sh ]; then
  banner "fuzzing the reader and the record builder, then the Skymap check, ${fuzz_seconds} s each"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-fuzz.sh "$fuzz_seconds"
fi

banner "all stages passed: $stages"
