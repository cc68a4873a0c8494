#!/usr/bin/env bash
# docs/architecture.md draws src/libraries.txt as scripts/library-graph.sh does:
#   library-graph-test.sh <source dir>    the page's block is the script's output
#   library-graph-test.sh --self-check    the script on small tables of its own
# shellcheck disable=SC2016 # the expected table rows hold backticks, not expansions
set -uo pipefail

# The lines between the page's marker lines.
page_block() { # page
    awk '/^<!-- library-graph: end -->$/ { inside = 0 }
         inside { print }
         /^<!-- library-graph: begin / { inside = 1 }' "$1"
}

if [ "${1:-}" != --self-check ]; then
    root="$1"
    drawn="$(bash "$root/scripts/library-graph.sh" "$root")" || exit 1
    if ! diff -u --label "docs/architecture.md" --label "scripts/library-graph.sh" \
        <(page_block "$root/docs/architecture.md") <(printf '%s\n' "$drawn"); then
        echo "The page's library graph is not the table's: run bash scripts/library-graph.sh --write"
        exit 1
    fi
    echo "The architecture page draws the table."
    exit 0
fi

script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/library-graph.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fault() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
table() { # lines...
    mkdir -p "$work/src"
    printf '%s\n' "$@" > "$work/src/libraries.txt"
}
contains() { # description, text, line
    grep -qxF -- "$3" <<<"$2" || fault "$1: no line '$3' in:"$'\n'"$2"
}
lacks() { # description, text, line
    ! grep -qxF -- "$3" <<<"$2" || fault "$1: the line '$3' should not be there"
}

# base uses core directly and through util: the graph draws base -> util only,
# the table still names both; a library nobody uses reads "none".
table '# a comment' '' \
    'core        nojuce' \
    'util/text   headless  core' \
    'base        audio     util/text core' \
    'app         gui       base util/text'
out="$(bash "$script" "$work" 2>&1)" || fault "a valid table was refused: $out"
contains "a drawn use" "$out" '    lib_util_text --> lib_core'
contains "a drawn use" "$out" '    lib_base --> lib_util_text'
contains "a drawn use" "$out" '    lib_app --> lib_base'
lacks "a use reached through another" "$out" '    lib_base --> lib_core'
lacks "a use reached through another" "$out" '    lib_app --> lib_util_text'
contains "a folder's node" "$out" '    lib_util_text["util/text"]'
contains "the kind's fill" "$out" '    class lib_base audio'
contains "the table row" "$out" '| `src/base` | audio (also plug-in hosting, no component) | `util/text`, `core` | `app` |'
contains "the table row" "$out" '| `src/app` | gui (everything) | `base`, `util/text` | none |'
contains "the table row" "$out" '| `src/core` | nojuce (no JUCE header) | none | `util/text`, `base` |'

# Two uses that reach nothing of each other both stay.
table 'a headless' 'b headless' 'c gui a b'
out="$(bash "$script" "$work" 2>&1)"
contains "two independent uses" "$out" '    lib_c --> lib_a'
contains "two independent uses" "$out" '    lib_c --> lib_b'

# Tables that break their rules are refused, naming the line.
refusals=(
    "a use listed below|a headless b|b headless|:1: a uses b, which is not listed above it"
    "a use of itself|a headless a|:1: a uses a, which is not listed above it"
    "an unknown kind|a headless|b window a|:2: b has the kind 'window'"
    "a library twice|a headless|a gui|:2: a is listed twice"
    "a use twice|a headless|b gui a a|:2: b uses a twice"
    "a line without a kind|a|:1: a library needs a folder and a kind"
    "a folder with a dot|../a headless|:1: '../a' is no folder name"
    "no library|# only a comment|lists no library"
)
for entry in "${refusals[@]}"; do
    IFS='|' read -r -a parts <<<"$entry"
    table "${parts[@]:1:${#parts[@]}-2}"
    expected="${parts[-1]}"
    if out="$(bash "$script" "$work" 2>&1)"; then
        fault "${parts[0]}: the table was drawn: $out"
    elif [[ "$out" != *"$expected"* ]]; then
        fault "${parts[0]}: expected '$expected', got '$out'"
    fi
done

# --write replaces the block between the markers and keeps the rest; the check
# of the first mode then finds the page drawn, and finds it again stale once
# the table changes.
table 'a headless' 'b gui a'
mkdir -p "$work/docs" "$work/scripts"
cp "$script" "$work/scripts/"
begin='<!-- library-graph: begin (scripts/library-graph.sh --write draws this block from src/libraries.txt) -->'
end='<!-- library-graph: end -->'
printf '%s\n' '# Page' 'before' "$begin" 'an old graph' 'more of it' "$end" 'after' > "$work/docs/architecture.md"
chmod 644 "$work/docs/architecture.md"
bash "$script" --write "$work" > /dev/null || fault "--write failed"
expected_page="$(printf '%s\n' '# Page' 'before' "$begin"; bash "$script" "$work"; printf '%s\n' "$end" 'after')"
[ "$(cat "$work/docs/architecture.md")" = "$expected_page" ] ||
    fault "--write: the page is not the old page with the new block:"$'\n'"$(cat "$work/docs/architecture.md")"
[ "$(stat -c %a "$work/docs/architecture.md")" = 644 ] || fault "--write changed the page's mode"
self="${BASH_SOURCE[0]}"
bash "$self" "$work" > /dev/null || fault "the check finds a freshly drawn page stale"
table 'a headless' 'b gui a' 'c gui b'
bash "$self" "$work" > /dev/null && fault "the check misses a library added to the table"
table 'a headless' 'b audio a'
bash "$self" "$work" > /dev/null && fault "the check misses a changed kind"

# A page without its markers, or a table it refuses, is left as it was.
for page_lines in "no markers|# Page|text" "two begin markers|$begin|$begin|$end" "end before begin|$end|x|$begin"; do
    IFS='|' read -r -a parts <<<"$page_lines"
    table 'a headless'
    printf '%s\n' "${parts[@]:1}" > "$work/docs/architecture.md"
    before="$(cat "$work/docs/architecture.md")"
    bash "$script" --write "$work" > /dev/null 2>&1 && fault "${parts[0]}: --write said it drew the page"
    [ "$(cat "$work/docs/architecture.md")" = "$before" ] || fault "${parts[0]}: --write changed the page"
done
printf '%s\n' "$begin" 'kept' "$end" > "$work/docs/architecture.md"
table 'a headless b'
bash "$script" --write "$work" > /dev/null 2>&1 && fault "a refused table: --write said it drew the page"
[ "$(sed -n 2p "$work/docs/architecture.md")" = kept ] || fault "a refused table: --write changed the page"
[ -z "$(find "$work/docs" -name 'architecture.md.*')" ] || fault "--write left a temporary file"

[ "$failures" -eq 0 ] && echo "The script draws, reduces and refuses as it should." && exit 0
exit 1
