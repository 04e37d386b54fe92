#!/usr/bin/env bash
# Builds Velorin and runs every test: the native build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows build under Wine
# (unit tests and the GUI end-to-end tests on a virtual display), the 32-bit
# Windows build with a part of its tests under 32-bit Wine, the portable part
# cross-built for aarch64, s390x and i686 with its tests under qemu, and a
# short fuzzing run. Installs what is missing first (Debian 12).
#
#   scripts/run-tests.sh            everything
#   VELORIN_STAGES="native windows" scripts/run-tests.sh   only some stages
#                                   (native asan windows win32 cross fuzz)
#   VELORIN_FUZZ_SECONDS=60 ...     length of the fuzzing run (default 30)
#   VELORIN_JOBS=6 ...              parallel build and test jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${VELORIN_STAGES:-"native asan windows win32 cross fuzz"}
fuzz_seconds=${VELORIN_FUZZ_SECONDS:-30}
jobs=${VELORIN_JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install-deps.sh

want() { [[ " $stages " == *" $1 "* ]]; }
banner() { printf '\n===== %s =====\n' "$*"; }

# The records that other builds must write byte for byte as the native build
# does: $bytes/generated.txt, 24,576 lines from the benchmark's generator, and
# $bytes/native/velorin.bin, the native build's conversion of it. The sample's
# 33 records do not show every difference (x87 arithmetic on i686 gets them
# right, and 2542 of these wrong).
bytes=build/cross-bytes
make_generated_records() {
  cmake --preset native >/dev/null
  cmake --build --preset native --target velorin-convert
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target velorin_convert_bench
  rm -rf "$bytes" && mkdir -p "$bytes/native"
  build/bench/bench/velorin_convert_bench --generate "$bytes/generated.txt" --size-mib 3
  build/native/tools/velorin-convert "$bytes/generated.txt" "$bytes/native"
}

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
  # Power cuts after velorin-convert.exe has replaced velorin.bin, on an ext4
  # loop device that the native test program mounts (root only; about 25 s,
  # most of it Wine's start in the test's own mount namespace).
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$jobs" --target conversion_storage_tests
  VELORIN_WINDOWS_CONVERTER="$PWD/build/windows/tools/velorin-convert.exe" \
    build/native/tests/conversion/conversion_storage_tests --gtest_filter='WindowsPowerCutTest.*'
fi

if want win32; then
  # What a 32-bit Windows must show, at a small cost (about 2.5 min on 2 cores,
  # most of it the build): the conversion and converter tests, the sample's
  # and the generated records' bytes (SSE2 arithmetic), the program's
  # resources and labels, and the GUI scenarios that start the program,
  # convert and draw its texts (the test preset windows-i686 chooses them),
  # in a 32-bit Wine prefix. Only the programs these need are built.
  banner "32-bit Windows build, a part of its tests under 32-bit Wine"
  make_generated_records
  cmake --preset windows-i686 -DVELORIN_GENERATED_SOURCE="$PWD/$bytes/generated.txt" \
    -DVELORIN_GENERATED_REFERENCE="$PWD/$bytes/native/velorin.bin"
  cmake --build --preset windows-i686 -j "$jobs" --target velorin velorin-convert conversion_tests \
    tools_tests records_tests velorin_resource_tests velorin_gui_tests
  ctest --preset windows-i686
  # cpack itself packs the two programs as built; the target `package` would
  # first build every test program too.
  (cd build/windows-i686 && cpack)
fi

if want cross; then
  # Every test of the portable part (conversion, command-line converter,
  # wizard logic, folder check) on other processors, one qemu process per
  # test case.
  for target in aarch64 s390x i686; do
    banner "Linux $target cross build, tests under qemu"
    cmake --preset "linux-$target"
    cmake --build --preset "linux-$target" -j "$jobs"
    ctest --preset "linux-$target" -j "$jobs"
  done

  # The sample's velorin.bin, converted by each build under qemu, compared
  # byte for byte with the reference, and the generated records with the
  # native build's bytes. x86 programs choose their number readers and floor
  # (AVX2, SSE4.1) when they run, so both files also go through qemu's
  # processor models without them: coreduo and core2duo (neither SSE4.1 nor
  # AVX2), Nehalem (SSE4.1, no AVX2).
  banner "the same bytes on every processor, and on x86 without AVX2 or SSE4.1"
  make_generated_records
  compare_bytes() {  # BUILD_DIR OUTPUT_NAME [cmake -D options...]
    local build=$1 name=$2
    shift 2
    cmake -DBUILD_DIR="$build" "$@" -DSOURCE=data/Soft01Cmt-sample.txt \
      -DREFERENCE=tests/data/Soft01Cmt-sample.velorin.bin -DOUTPUT_DIR="$bytes/$name-sample" \
      -P cmake/compare-sample-bytes.cmake
    cmake -DBUILD_DIR="$build" "$@" -DSOURCE="$bytes/generated.txt" \
      -DREFERENCE="$bytes/native/velorin.bin" -DOUTPUT_DIR="$bytes/$name-generated" \
      -P cmake/compare-sample-bytes.cmake
  }
  for target in aarch64 s390x i686; do
    compare_bytes "build/linux-$target" "$target"
  done
  QEMU_CPU=coreduo compare_bytes build/linux-i686 i686-coreduo
  for cpu in core2duo Nehalem; do
    QEMU_CPU=$cpu compare_bytes build/native "x86_64-$cpu" -DEMULATOR=qemu-x86_64
  done
fi

if want fuzz && [ -x fuzz/run-fuzz.sh ]; then
  banner "fuzzing the reader and the record builder, then the Skymap check, ${fuzz_seconds} s each"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  fuzz/run-fuzz.sh "$fuzz_seconds"
fi

banner "all stages passed: $stages"
