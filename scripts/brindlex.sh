#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/brindlex.sh run    install what is missing, build the program, start Brindlex
#   scripts/brindlex.sh test   install what is missing, build the program and its tests, run every test
#   scripts/brindlex.sh build  install what is missing, build the program and its tests
#   scripts/brindlex.sh bench  install what is missing, build the benchmarks (build/bench/bench_*)
# BRINDLEX_JOBS=n sets the number of parallel jobs (default: by free memory).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLEX_BUILD_DIR:-$root/build}"
command="${1:-build}"
case "$command" in
    run | test | build | bench) ;;
    *)
        echo "usage: $0 run|test|build|bench" >&2
        exit 2
        ;;
esac

bash "$root/scripts/install-deps.sh"
# Capped by free memory (about 2 GB per job); BRINDLEX_JOBS overrides.
jobs="$(bash "$root/scripts/build-jobs.sh")"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BRINDLEX_BUILD_TYPE:-Release}" >/dev/null

case "$command" in
    run)
        cmake --build "$build" -j "$jobs" --target Brindlex BrindlexPluginScan
        exec "$build/bin/Brindlex"
        ;;
    bench)
        cmake --build "$build" -j "$jobs" --target brindlex_benchmarks
        ;;
    build)
        cmake --build "$build" -j "$jobs"
        ;;
    test)
        cmake --build "$build" -j "$jobs"
        shift
        # Every step runs even when an earlier one fails, so one failure does
        # not hide the others; the command fails at the end if any step did.
        failed=()
        # Every outside program the tests start comes from the install script.
        bash "$root/scripts/check-outside-programs.sh" || failed+=("outside programs")
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE real_window "$@" || failed+=("tests")
        # The real-window click-throughs apart from the others, two at a time
        # (they wait on windows more than they compute), once more if they fail.
        ctest --test-dir "$build" --output-on-failure -L real_window -j 2 --repeat until-pass:2 "$@" || failed+=("real-window tests")
        if [ ${#failed[@]} -gt 0 ]; then
            echo "Failed: ${failed[*]}" >&2
            exit 1
        fi
        ;;
esac
