#!/usr/bin/env bash
# Configures a clang build of the fuzz targets (ASan, UBSan, libFuzzer) in the
# given folder: scripts/fuzz-configure.sh <build dir>
# Undefined behaviour ends the run as a finding, as an address error does,
# instead of printing a line the run goes past.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$1" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined" \
    -DBRINDLEX_BUILD_FUZZERS=ON -DBRINDLEX_BUILD_TESTS=OFF -DBRINDLEX_BUILD_BENCHMARKS=OFF >/dev/null
