#!/usr/bin/env bash
# Configures a clang build of the fuzz targets (ASan, UBSan, libFuzzer) in the
# given folder: scripts/fuzz-configure.sh <build dir>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$1" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link" \
    -DBRINDLEX_BUILD_FUZZERS=ON -DBRINDLEX_BUILD_TESTS=OFF -DBRINDLEX_BUILD_BENCHMARKS=OFF >/dev/null
