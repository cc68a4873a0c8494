#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/brindlex.sh run    install what is missing, build, start Brindlex
#   scripts/brindlex.sh test   install what is missing, build, run every test
#   scripts/brindlex.sh build  install what is missing, build
# BRINDLEX_JOBS=n sets the number of parallel jobs (default: by free memory).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLEX_BUILD_DIR:-$root/build}"
# Capped by free memory (about 2 GB per job); BRINDLEX_JOBS overrides.
jobs="$(bash "$root/scripts/build-jobs.sh")"

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BRINDLEX_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "$jobs"

case "${1:-build}" in
    run)
        exec "$build/bin/Brindlex"
        ;;
    test)
        shift
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE real_window "$@"
        # The real-window click-throughs, alone and once more if they fail.
        ctest --test-dir "$build" --output-on-failure -L real_window --repeat until-pass:2 "$@"
        ;;
    build)
        ;;
    *)
        echo "usage: $0 run|test|build" >&2
        exit 2
        ;;
esac
