#!/usr/bin/env bash
# scripts/check-outside-programs.sh passes on the real list and install script,
# and fails, naming the program, when the install script lacks a program's
# package, when a listed program cannot be found, or when a line is not a
# program and its package. The test command runs it before the tests, and the
# tests start programs only through the runner that refuses unlisted ones.
#   outside-programs-test.sh <source dir>
set -uo pipefail

source_dir="$1"
check="$source_dir/scripts/check-outside-programs.sh"
list="$source_dir/tests/outside-programs.txt"
install="$source_dir/scripts/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# description, expected outcome (passes | fails), text the output must hold, command...
expect() {
    local what="$1" expected="$2" holds="$3" outcome=passes
    shift 3
    "$@" >"$work/out" 2>&1 || outcome=fails
    if [ "$outcome" != "$expected" ]; then
        echo "FAIL: $what: expected the check to say it $expected, it $outcome:"
        cat "$work/out"
        failures=$((failures + 1))
    elif ! grep -qF -- "$holds" "$work/out"; then
        echo "FAIL: $what: the output does not say \"$holds\":"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

expect "the real list and install script" passes "all" bash "$check" "$list" "$install"

# An install script without libxml2-utils, as on a fresh machine before the fix.
grep -v '^[[:space:]]*libxml2-utils[[:space:]]*$' "$install" >"$work/install-without-xmllint.sh"
if cmp -s "$install" "$work/install-without-xmllint.sh"; then
    echo "FAIL: the install script has no line with libxml2-utils alone to take out"
    failures=$((failures + 1))
fi
expect "an install script without xmllint's package" fails \
    "xmllint: its package libxml2-utils is not among the packages" \
    bash "$check" "$list" "$work/install-without-xmllint.sh"

# A PATH that has every listed program but jq.
mkdir "$work/bin"
while read -r program _; do
    case "$program" in '' | '#'* | jq) continue ;; esac
    found="$(command -v "$program")" && ln -s "$found" "$work/bin/$program"
done <"$list"
expect "a machine without jq" fails "jq: not found on PATH" env PATH="$work/bin" "$BASH" "$check" "$list" "$install"
if grep -v '^jq:\|^Outside programs' "$work/out" | grep -q .; then
    echo "FAIL: a machine without jq: the check names more than jq:"
    cat "$work/out"
    failures=$((failures + 1))
fi

# A program listed without its package, and a program from no package at all.
{ cat "$list"; echo "brindlex-listed-alone"; } >"$work/no-package.txt"
expect "a program without its package" fails "no-package.txt:$(($(wc -l <"$list") + 1)): expected a program and its package" \
    bash "$check" "$work/no-package.txt" "$install"
{ cat "$list"; echo "brindlex-unpackaged-tool   brindlex-no-such-package"; } >"$work/unknown-package.txt"
expect "a package the install script does not install" fails \
    "brindlex-unpackaged-tool: its package brindlex-no-such-package is not among the packages" \
    bash "$check" "$work/unknown-package.txt" "$install"

# Every test that starts a program goes through the runner's check: a file
# that spawns or executes one asks testing_support::mayStart (or
# refusalToStart), and a juce::ChildProcess starts only through
# testing_support::startProgram.
tests="$source_dir/tests"
while IFS= read -r file; do
    case "$file" in */support/ChildProcess.cpp | */support/OutsidePrograms.cpp) continue ;; esac
    if ! grep -qE 'mayStart|refusalToStart' "$file"; then
        echo "FAIL: ${file#"$source_dir"/} starts a program without testing_support::mayStart"
        failures=$((failures + 1))
    fi
done < <(grep -rlE '\b(posix_spawnp?|execv[pe]*|execl[pe]*|popen|system) *\(|SpawnedProcess [a-z]' "$tests" \
    --include='*.cpp' --include='*.h')
while IFS=: read -r file name; do
    if grep -qE "\b$name\.start *\(" "$file"; then
        echo "FAIL: ${file#"$source_dir"/} starts the juce::ChildProcess $name itself, not through testing_support::startProgram"
        failures=$((failures + 1))
    fi
done < <(grep -rHoE 'juce::ChildProcess +[A-Za-z_]+ *;' "$tests" --include='*.cpp' --include='*.h' |
    sed -E 's/juce::ChildProcess +([A-Za-z_]+) *;/\1/')

# The test command checks before it runs the tests.
test_command="$(sed -n '/^    test)/,/;;/p' "$source_dir/scripts/brindlex.sh")"
check_at="$(grep -n 'scripts/check-outside-programs.sh' <<<"$test_command" | head -1 | cut -d: -f1)"
ctest_at="$(grep -n '^ *ctest ' <<<"$test_command" | head -1 | cut -d: -f1)"
if [ -z "$check_at" ] || [ -z "$ctest_at" ] || [ "$check_at" -gt "$ctest_at" ]; then
    echo "FAIL: scripts/brindlex.sh test does not run scripts/check-outside-programs.sh before ctest"
    failures=$((failures + 1))
fi

exit "$failures"
