#!/usr/bin/env bash
# The build's job count follows available memory (about 2 GB per job, at
# least one, at most one per processor) unless BRINDLEX_JOBS says otherwise.
set -uo pipefail

script="$1/scripts/build-jobs.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpus="$(nproc)"
failures=0

check() { # description, expected, command...
    local what="$1" expected="$2"
    shift 2
    local got
    got="$("$@" 2>/dev/null)"
    local status=$?
    if [ "$expected" = "fails" ]; then
        if [ "$status" -eq 0 ]; then echo "FAIL: $what: expected a refusal, got '$got'"; failures=$((failures + 1)); fi
    elif [ "$got" != "$expected" ]; then
        echo "FAIL: $what: expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
}

meminfo() { # KiB available
    printf 'MemTotal:       99999999 kB\nMemFree:        1000 kB\nMemAvailable:   %s kB\n' "$1" > "$work/meminfo"
}

min() { [ "$1" -le "$2" ] && echo "$1" || echo "$2"; }

meminfo 8388608    # 8 GiB: four jobs (fewer on a machine with fewer processors)
check "8 GiB available" "$(min 4 "$cpus")" env -u BRINDLEX_JOBS BRINDLEX_MEMINFO="$work/meminfo" bash "$script"
meminfo 6291456    # 6 GiB: three
check "6 GiB available" "$(min 3 "$cpus")" env -u BRINDLEX_JOBS BRINDLEX_MEMINFO="$work/meminfo" bash "$script"
meminfo 1048576    # 1 GiB: still one
check "1 GiB available" 1 env -u BRINDLEX_JOBS BRINDLEX_MEMINFO="$work/meminfo" bash "$script"
meminfo 1073741824 # 1 TiB: one per processor
check "1 TiB available" "$cpus" env -u BRINDLEX_JOBS BRINDLEX_MEMINFO="$work/meminfo" bash "$script"
check "no meminfo" 1 env -u BRINDLEX_JOBS BRINDLEX_MEMINFO="$work/missing" bash "$script"
check "BRINDLEX_JOBS overrides" 7 env BRINDLEX_JOBS=7 BRINDLEX_MEMINFO="$work/missing" bash "$script"
check "BRINDLEX_JOBS=0 refused" fails env BRINDLEX_JOBS=0 bash "$script"
check "BRINDLEX_JOBS=abc refused" fails env BRINDLEX_JOBS=abc bash "$script"

# brindlex.sh takes its count from here, never from nproc alone.
if ! grep -q 'scripts/build-jobs.sh' "$1/scripts/brindlex.sh" || grep -q 'jobs="$(nproc)"' "$1/scripts/brindlex.sh"; then
    echo "FAIL: scripts/brindlex.sh does not use scripts/build-jobs.sh"
    failures=$((failures + 1))
fi

exit "$failures"
