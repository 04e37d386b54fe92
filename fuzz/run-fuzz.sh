#!/usr/bin/env bash
# Fuzzes the line reader and the record builder, then the check that a source
# is a Skymap file, for SECONDS seconds each (default 60), and exits non-zero
# when libFuzzer finds a crash, a sanitizer report or a mismatch with the
# reference (the reproducer is left in the build tree).
#
#   fuzz/run-fuzz.sh [SECONDS] [BUILD_DIR]      BUILD_DIR defaults to build/fuzz
#
# Configures and builds the `fuzz` preset (clang) when BUILD_DIR has no
# build yet. Runs one fuzzing process per JOBS (default 1); each target's
# corpus grows in BUILD_DIR from the seeds in fuzz/corpus.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$here")
seconds=${1:-60}
build_dir=$(realpath -m "${2:-$source_dir/build/fuzz}")
jobs=${JOBS:-1}
# Each target with the folder its corpus grows in.
targets=(velorin_fuzz_elements:fuzz-corpus velorin_fuzz_skymap_check:fuzz-corpus-skymap-check)

# The build's output is shown only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "run-fuzz: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && quietly cmake --preset fuzz -B "$build_dir")
fi
for entry in "${targets[@]}"; do
  quietly cmake --build "$build_dir" --target "${entry%%:*}"
done

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"

# Inputs up to 128 KiB: long enough for several of the reader's 64 KiB fills.
args=(-max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048
      -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  args+=(-jobs="$jobs" -workers="$jobs")
fi

cd "$artifacts"
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  corpus="$build_dir/${entry#*:}"
  mkdir -p "$corpus"
  status=0
  "$build_dir/fuzz/$target" "${args[@]}" "$corpus" "$here/corpus" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run-fuzz: $target failed (exit $status); reproducers:" >&2
    ls -l "$artifacts" >&2
    exit 1
  fi
done
if compgen -G "$artifacts/crash-*" >/dev/null || compgen -G "$artifacts/leak-*" >/dev/null ||
   compgen -G "$artifacts/timeout-*" >/dev/null || compgen -G "$artifacts/oom-*" >/dev/null; then
  echo "run-fuzz: reproducers were written:" >&2
  ls -l "$artifacts" >&2
  exit 1
fi
echo "run-fuzz: no failure in $seconds s per target"
