#!/usr/bin/env bash
# Builds the session reader fuzz target with clang (ASan, UBSan, libFuzzer),
# writes a seed corpus and runs it with the inputs kept in
# fuzz/regressions/session_reader/: scripts/fuzz-session.sh [seconds] [build dir]
set -euo pipefail
seconds="${1:-60}"
build="${2:-/tmp/build-fuzz}"
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/fuzz-configure.sh" "$build"
ninja -C "$build" fuzz_session_reader

binary="$build/fuzz/fuzz_session_reader"
corpus="$build/session-corpus"
export BRINDLEX_FUZZ_WORK_DIR="$build/session-fuzz-work"
mkdir -p "$corpus" "$BRINDLEX_FUZZ_WORK_DIR"
trap 'rm -rf "$BRINDLEX_FUZZ_WORK_DIR"' EXIT
BRINDLEX_FUZZ_SEED_DIR="$corpus" "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || true
"$binary" -artifact_prefix="$build/" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=4096 "$corpus" \
    "$root/fuzz/regressions/session_reader"
