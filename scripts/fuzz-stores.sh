#!/usr/bin/env bash
# Builds the fuzz targets of the files the program reads back (every plug-in
# store, the settings file, profiles, scan results, the isolated host's
# rendered notes, work records, the keyboard preset library and a preset
# import, pending crash reports, the runtime host's state and command files, a
# bundle's Info.plist, the remembered folders, the XDG user-dirs file) with
# clang (ASan, UBSan, libFuzzer), writes each one's seed
# corpus with the program's own writers and runs each in turn, with the inputs
# kept in fuzz/regressions/<target>/ first:
# scripts/fuzz-stores.sh [seconds per target] [build dir] [targets...]
set -euo pipefail
seconds="${1:-60}"
build="${2:-/tmp/build-fuzz}"
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(plugin_stores settings_file profile_file scan_result rendered_note work_records
    keyboard_library keyboard_preset crash_reports host_state info_plist remembered_folder host_command user_dirs)
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/fuzz-configure.sh" "$build"
binaries=()
for target in "${targets[@]}"; do binaries+=("fuzz_${target}"); done
ninja -C "$build" -j "$("$root/scripts/build-jobs.sh")" "${binaries[@]}"

status=0
for target in "${targets[@]}"; do
    binary="$build/fuzz/fuzz_${target}"
    corpus="$build/${target}-corpus"
    kept="$root/fuzz/regressions/${target}"
    # The readers write and sync files: a folder in memory keeps runs fast.
    work_root="$build"
    [ -d /dev/shm ] && [ -w /dev/shm ] && work_root=/dev/shm
    export BRINDLEX_FUZZ_WORK_DIR="$work_root/brindlex-${target}-fuzz-work-$$"
    mkdir -p "$corpus" "$BRINDLEX_FUZZ_WORK_DIR"
    BRINDLEX_FUZZ_SEED_DIR="$corpus" "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || true
    # A hang is a finding: a reader must never take seconds over one file.
    inputs=("$corpus")
    [ -d "$kept" ] && inputs+=("$kept")
    "$binary" -artifact_prefix="$build/${target}-" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=4096 \
        -timeout=10 "${inputs[@]}" || status=$?
    rm -rf "$BRINDLEX_FUZZ_WORK_DIR"
done
exit "$status"
