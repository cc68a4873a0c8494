#!/usr/bin/env bash
# Builds the import fuzz targets (SoundFont 2, SFZ, EXS, .elmulti) with clang
# (ASan, UBSan, libFuzzer), writes each one's seed corpus and runs each in turn:
# scripts/fuzz-imports.sh [seconds per target] [build dir] [targets...]
set -euo pipefail
seconds="${1:-60}"
build="${2:-/tmp/build-fuzz}"
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(sf2 sfz exs elmulti)
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/fuzz-configure.sh" "$build"
binaries=()
for target in "${targets[@]}"; do binaries+=("fuzz_${target}_import"); done
ninja -C "$build" -j "$("$root/scripts/build-jobs.sh")" "${binaries[@]}"

status=0
for target in "${targets[@]}"; do
    binary="$build/fuzz/fuzz_${target}_import"
    corpus="$build/${target}-corpus"
    export BRINDLEX_FUZZ_WORK_DIR="$build/${target}-fuzz-work"
    mkdir -p "$corpus" "$BRINDLEX_FUZZ_WORK_DIR"
    BRINDLEX_FUZZ_SEED_DIR="$corpus" "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || true
    inputs=("$corpus")
    [ -d "$root/fuzz/regressions/${target}_import" ] && inputs+=("$root/fuzz/regressions/${target}_import")
    "$binary" -artifact_prefix="$build/${target}-" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
        -timeout=20 "${inputs[@]}" || status=$?
    rm -rf "$BRINDLEX_FUZZ_WORK_DIR"
done
exit "$status"
