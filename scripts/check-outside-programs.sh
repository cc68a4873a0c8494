#!/usr/bin/env bash
# Checks that every outside program the tests start (tests/outside-programs.txt)
# comes from a package scripts/install-deps.sh installs, and can be started.
#   check-outside-programs.sh [list] [install script]
# Only bash itself runs here (and the install script's --list), so a check can
# be made on a PATH of its own. Prints one line per fault; fails with any.
set -uo pipefail

here="${BASH_SOURCE[0]%/*}"
[ "$here" = "${BASH_SOURCE[0]}" ] && here=.
root="$(cd "$here/.." && pwd)"
list="${1:-$root/tests/outside-programs.txt}"
install="${2:-$root/scripts/install-deps.sh}"

if ! packages="$("$BASH" "$install" --list)"; then
    echo "$install --list failed" >&2
    exit 1
fi
declare -A installed
while IFS= read -r package; do
    [ -n "$package" ] && installed[$package]=1
done <<<"$packages"

if [ ! -r "$list" ]; then
    echo "cannot read $list" >&2
    exit 1
fi
faults=0 programs=0 number=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line="${line%%#*}"
    read -r program package rest <<<"$line"
    [ -z "${program:-}" ] && continue
    if [ -z "${package:-}" ] || [ -n "${rest:-}" ]; then
        echo "$list:$number: expected a program and its package, got: $line" >&2
        faults=$((faults + 1))
        continue
    fi
    programs=$((programs + 1))
    if [ -z "${installed[$package]:-}" ]; then
        echo "$program: its package $package is not among the packages $install installs" >&2
        faults=$((faults + 1))
    elif ! command -v "$program" >/dev/null; then
        echo "$program: not found on PATH, although $install installs its package $package" >&2
        faults=$((faults + 1))
    fi
done <"$list"

if [ "$faults" -gt 0 ]; then
    echo "Outside programs of the tests: $faults fault(s) in $programs program(s)." >&2
    exit 1
fi
echo "Outside programs of the tests: all $programs installed."
