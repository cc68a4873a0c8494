#!/usr/bin/env bash
# Runs the tests of the files that ship with the program (logos, keyboard
# presets, export templates, pictures) from a copy of the built programs and
# test programs in a fresh temporary folder, far from the source tree and the
# build folder, as a user's copy of the program would run.
#   scripts/test-from-copy.sh <build folder>
set -euo pipefail

build="$(cd "${1:?usage: $0 <build folder>}" && pwd)"
copy="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-copy-XXXXXX")"
trap 'rm -rf "$copy"' EXIT
cp -a "$build/bin" "$copy/bin"
status=0
total_passed=0
total_failed=0

# Each test in a process of its own, as ctest runs them.
run() {
    local program="$1" filter="$2" suite="" line name output passed=0
    cp "$build/tests/$program" "$copy/bin/$program"
    echo "== $program: $filter (from $copy/bin)"
    while IFS= read -r line; do
        if [[ "$line" != " "* ]]; then
            suite="$line"
            continue
        fi
        name="${line%%#*}"
        name="${name// /}"
        if ! output="$(cd "$copy" && "$copy/bin/$program" --gtest_filter="$suite$name" 2>&1)"; then
            printf '%s\nFAILED: %s\n' "$output" "$suite$name"
            status=1
            total_failed=$((total_failed + 1))
        else
            passed=$((passed + 1))
        fi
    done < <("$copy/bin/$program" --gtest_list_tests --gtest_filter="$filter")
    echo "   $passed passed"
    total_passed=$((total_passed + passed))
}

run test_platform 'BundledAssets.*'
run test_application 'BundledAssets.*'
run test_export 'AbletonExport.*:ExportPresetTargets.*'
run test_export_writers 'AbletonWriter.*'
run test_liveplay 'KeyboardPresetLibrary.*'
run test_editor 'AbletonExportDialog.*:ClickThrough.AbletonFolderExport*:ScreenKeyboard*:ExportRun.Decent*:Layout.Logos*'
echo "copy: $total_passed passed, $total_failed failed"
exit "$status"
