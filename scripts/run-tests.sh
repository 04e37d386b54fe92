#!/usr/bin/env bash
# Builds Velorin and runs every test: the native build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows build under Wine
# (unit tests and the GUI end-to-end tests on a virtual display), the portable
# part cross-built for aarch64, s390x and i686 with its tests under qemu, and a
# short fuzzing run. Installs what is missing first (Debian 12).
#
#   scripts/run-tests.sh            everything
#   VELORIN_STAGES="native windows" scripts/run-tests.sh   only some stages
#                                   (native asan windows cross fuzz)
#   VELORIN_FUZZ_SECONDS=60 ...     length of the fuzzing run (default 30)
#   VELORIN_JOBS=6 ...              parallel build and test jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${VELORIN_STAGES:-"native asan windows cross fuzz"}
fuzz_seconds=${VELORIN_FUZZ_SECONDS:-30}
jobs=${VELORIN_JOBS:-$(nproc 2>/dev/null || echo 2)}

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

if want cross; then
  # Every test of the portable part (conversion, command-line converter,
  # wizard logic, folder check) on other processors, one qemu process per
  # test case, and the sample's velorin.bin compared with the reference.
  for target in aarch64 s390x i686; do
    banner "Linux $target cross build, tests under qemu"
    cmake --preset "linux-$target"
    cmake --build --preset "linux-$target" -j "$jobs"
    ctest --preset "linux-$target" -j "$jobs"
    cmake --build --preset "linux-$target" --target sample-bytes
  done
  # x86 programs choose their number readers and floor (AVX2, SSE4.1) when
  # they run: the same bytes on processors without them (qemu's models:
  # coreduo, core2duo SSE2 and SSE3 only; Nehalem SSE4.1, no AVX2).
  banner "the sample's bytes on x86 processors without AVX2 or SSE4.1"
  QEMU_CPU=coreduo cmake --build --preset linux-i686 --target sample-bytes
  cmake --preset native >/dev/null
  cmake --build --preset native --target velorin-convert
  for cpu in core2duo Nehalem; do
    QEMU_CPU=$cpu cmake -DEMULATOR=qemu-x86_64 -DCONVERTER=build/native/tools/velorin-convert \
      -DSOURCE=data/Soft01Cmt-sample.txt -DREFERENCE=tests/data/Soft01Cmt-sample.velorin.bin \
      -DOUTPUT_DIR="build/native/sample-bytes-$cpu" -P cmake/compare-sample-bytes.cmake
  done
fi

if want fuzz && [ -x fuzz/run-fuzz.sh ]; then
  banner "fuzzing the reader and the record builder for ${fuzz_seconds} s"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-fuzz.sh "$fuzz_seconds"
fi

banner "all stages passed: $stages"
