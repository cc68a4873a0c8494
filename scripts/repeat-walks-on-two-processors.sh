#!/usr/bin/env bash
# Runs the real-window click-throughs again and again on two processors, as a
# loaded two-core machine runs them: each walk N times (default 10), two at a
# time as the test command runs them, so that each run has another walk beside
# it; then prints each walk's pass count. A walk that fails on a busy machine
# waits on something other than the condition its step needs.
#
#   bash scripts/repeat-walks-on-two-processors.sh [-n runs] [-c processors]
#        [-b build folder] [-k kept output folder] [walk regex ...]
#
# The walks are the tests labelled real_window (ctest -L real_window -N),
# or those among them that match one of the regexes given (full test names,
# e.g. 'ScanClickThrough\.' or '^SaveResultClickThrough\.Every'). The
# processors default to 0,1; the build folder to $BRINDLEX_BUILD_DIR, else the
# folder beside the clone that .ci/run uses. Each run's output is kept in the
# kept output folder (default: a new folder under /tmp), named after the walk
# and the run; a failed run's file name ends in .failed.log. The exit status
# is 0 only when every run passed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

runs=10
processors=0,1
build="${BRINDLEX_BUILD_DIR:-$(dirname "$root")/$(basename "$root")-build}"
kept=""
while getopts "n:c:b:k:h" option; do
    case "$option" in
        n) runs="$OPTARG" ;;
        c) processors="$OPTARG" ;;
        b) build="$OPTARG" ;;
        k) kept="$OPTARG" ;;
        *) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "The number of runs must be a positive whole number, not '$runs'." >&2
    exit 2
fi
if ! taskset -c "$processors" true 2>/dev/null; then
    echo "taskset cannot run on processors '$processors'." >&2
    exit 2
fi
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "No built tests in $build (build first: bash scripts/brindlex.sh build)." >&2
    exit 2
fi

# Every walk's full name, in ctest's order.
mapfile -t all < <(ctest --test-dir "$build" -L real_window -N | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
walks=()
for walk in "${all[@]}"; do
    if [ $# -eq 0 ]; then
        walks+=("$walk")
        continue
    fi
    for pattern in "$@"; do
        if [[ "$walk" =~ $pattern ]]; then
            walks+=("$walk")
            break
        fi
    done
done
if [ ${#walks[@]} -eq 0 ]; then
    echo "No real_window test matches: $*" >&2
    exit 2
fi

[ -n "$kept" ] || kept="$(mktemp -d /tmp/walk-runs.XXXXXX)"
mkdir -p "$kept" || exit 2
results="$kept/results.txt"
: > "$results"

# One run of one walk, its output kept; its result appended as "<walk> <run> pass|fail".
run_one() {
    local walk="$1" run="$2" log
    log="$kept/$(printf '%s' "$walk" | tr -c 'A-Za-z0-9._-' '_').$run"
    if taskset -c "$processors" ctest --test-dir "$build" --output-on-failure -R "^${walk//./\\.}\$" > "$log.log" 2>&1 \
        && grep -q '100% tests passed' "$log.log"; then
        echo "$walk $run pass" >> "$results"
    else
        mv "$log.log" "$log.failed.log"
        echo "$walk $run fail" >> "$results"
    fi
}
export -f run_one
export build processors kept results

echo "== ${#walks[@]} walks, $runs runs each, two at a time on processors $processors; output in $kept"
started=$SECONDS
# Round by round, so that the two runs side by side are of different walks.
for ((run = 1; run <= runs; ++run)); do
    for walk in "${walks[@]}"; do
        printf '%s\0%s\0' "$walk" "$run"
    done
done | xargs -0 -n 2 -P 2 bash -c 'run_one "$1" "$2"' _

failed=0
for walk in "${walks[@]}"; do
    passed=$(awk -v w="$walk" '$1 == w && $3 == "pass"' "$results" | wc -l)
    mark=""
    if [ "$passed" -ne "$runs" ]; then
        mark="  <- $(awk -v w="$walk" '$1 == w && $3 == "fail" { printf "%s run %s", sep, $2; sep = ", " }' "$results")"
        failed=1
    fi
    printf '%3d of %d  %s%s\n' "$passed" "$runs" "$walk" "$mark"
done
echo "== $(( (SECONDS - started) / 60 )) min $(( (SECONDS - started) % 60 )) s"
exit "$failed"
