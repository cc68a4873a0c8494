#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/brindlex.sh run    install what is missing, build, start Brindlex
#   scripts/brindlex.sh test   install what is missing, build, run every test
#   scripts/brindlex.sh build  install what is missing, build
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLEX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BRINDLEX_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "$jobs"

case "${1:-build}" in
    run)
        exec "$build/bin/Brindlex"
        ;;
    test)
        shift
        ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
        ;;
    build)
        ;;
    *)
        echo "usage: $0 run|test|build" >&2
        exit 2
        ;;
esac
