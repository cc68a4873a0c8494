#!/usr/bin/env bash
# Prints how many compile jobs to run. One JUCE unit takes about 1.8 GB to
# compile, so a machine gets one job per 2 GB of available memory (at least
# one, at most one per processor). BRINDLEX_JOBS, a positive whole number,
# overrides the estimate. BRINDLEX_MEMINFO names another meminfo file (tests).
set -euo pipefail

if [ -n "${BRINDLEX_JOBS:-}" ]; then
    if ! [[ "$BRINDLEX_JOBS" =~ ^[1-9][0-9]*$ ]]; then
        echo "BRINDLEX_JOBS must be a positive whole number, not '$BRINDLEX_JOBS'." >&2
        exit 2
    fi
    echo "$BRINDLEX_JOBS"
    exit 0
fi

cpus="$(nproc)"
available_kib="$(awk '/^MemAvailable:/ { print $2; exit }' "${BRINDLEX_MEMINFO:-/proc/meminfo}" 2>/dev/null || true)"
jobs=$(( ${available_kib:-0} / (2 * 1024 * 1024) ))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$cpus" ] || jobs="$cpus"
echo "$jobs"
