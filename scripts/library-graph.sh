#!/usr/bin/env bash
# Draws the table of libraries (src/libraries.txt) as the markdown block of
# docs/architecture.md: a Mermaid graph of the direct uses, an edge A -> C left
# out when A reaches C through another of its uses, then a table per library.
#   library-graph.sh [<source dir>]           prints the block
#   library-graph.sh --write [<source dir>]   puts it between the page's marker lines
# The source dir defaults to the one holding this script. A table that breaks
# its own rules (unknown kind, a use not listed above, a library twice) is
# refused with the line at fault and nothing is written.
set -euo pipefail

begin_marker='<!-- library-graph: begin (scripts/library-graph.sh --write draws this block from src/libraries.txt) -->'
end_marker='<!-- library-graph: end -->'

write=false
if [ "${1:-}" = --write ]; then
    write=true
    shift
fi
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
table="$root/src/libraries.txt"
page="$root/docs/architecture.md"

fail() {
    echo "$*" >&2
    exit 1
}

[ -f "$table" ] || fail "no table $table"

declare -A kind_colour=([nojuce]="#e8e8e8" [headless]="#d6eaf8" [audio]="#fdebd0" [gui]="#d5f5e3")
declare -A kind_colour_name=([nojuce]=grey [headless]=blue [audio]=orange [gui]=green)
declare -A kind_meaning=(
    [nojuce]='no JUCE header'
    [headless]="JUCE's modules without a window"
    [audio]='also plug-in hosting, no component'
    [gui]='everything'
)
kinds_in_order=(nojuce headless audio gui)

libraries=()
declare -A kind_of uses_of reach_of used_by

line_number=0
while IFS= read -r line || [ -n "$line" ]; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    read -r -a fields <<<"$line"
    where="$table:$line_number"
    [ "${#fields[@]}" -ge 2 ] || fail "$where: a library needs a folder and a kind: $line"
    library="${fields[0]}"
    kind="${fields[1]}"
    [[ "$library" =~ ^[a-z0-9_]+(/[a-z0-9_]+)*$ ]] || fail "$where: '$library' is no folder name"
    [ -z "${kind_of[$library]:-}" ] || fail "$where: $library is listed twice"
    [ -n "${kind_colour[$kind]:-}" ] || fail "$where: $library has the kind '$kind', not one of ${kinds_in_order[*]}"
    reach=" "
    seen=" "
    for used in "${fields[@]:2}"; do
        [ -n "${kind_of[$used]:-}" ] || fail "$where: $library uses $used, which is not listed above it"
        [[ "$seen" != *" $used "* ]] || fail "$where: $library uses $used twice"
        seen+="$used "
        for reached in "$used" ${reach_of[$used]}; do
            [[ "$reach" == *" $reached "* ]] || reach+="$reached "
        done
        used_by[$used]+="$library "
    done
    libraries+=("$library")
    kind_of[$library]="$kind"
    uses_of[$library]="${fields[*]:2}"
    reach_of[$library]="$reach"
done <"$table"
[ "${#libraries[@]}" -gt 0 ] || fail "$table lists no library"

node() { echo "lib_${1//\//_}"; }

# A use is drawn unless another use of the same library already reaches it.
direct_edges() { # library
    local library="$1" used other
    for used in ${uses_of[$library]}; do
        for other in ${uses_of[$library]}; do
            [ "$other" != "$used" ] && [[ "${reach_of[$other]}" == *" $used "* ]] && continue 2
        done
        echo "$used"
    done
}

code_list() { # names... -> `a`, `b`
    local out="" name
    for name in "$@"; do out+="${out:+, }\`$name\`"; done
    echo "${out:-none}"
}

draw_block() {
    local library kind used members legend=""
    echo '```mermaid'
    echo 'graph TD'
    for library in "${libraries[@]}"; do
        echo "    $(node "$library")[\"$library\"]"
    done
    for library in "${libraries[@]}"; do
        while IFS= read -r used; do
            [ -n "$used" ] && echo "    $(node "$library") --> $(node "$used")"
        done < <(direct_edges "$library")
    done
    for kind in "${kinds_in_order[@]}"; do
        members=""
        for library in "${libraries[@]}"; do
            [ "${kind_of[$library]}" = "$kind" ] && members+="${members:+,}$(node "$library")"
        done
        [ -n "$members" ] || continue
        echo "    classDef $kind fill:${kind_colour[$kind]},stroke:#555,color:#000"
        echo "    class $members $kind"
        legend+="${legend:+, }${kind_colour_name[$kind]} $kind"
    done
    echo '```'
    echo
    echo "An arrow reads \"uses\"; a use that another arrow already reaches is not drawn"
    echo "(the table below lists them all). Fill by kind: $legend."
    echo
    echo '| Library | Kind | Uses | Used by |'
    echo '|---|---|---|---|'
    for library in "${libraries[@]}"; do
        kind="${kind_of[$library]}"
        # shellcheck disable=SC2086 # the lists are words
        echo "| \`src/$library\` | $kind (${kind_meaning[$kind]}) | $(code_list ${uses_of[$library]}) | $(code_list ${used_by[$library]:-}) |"
    done
}

block="$(draw_block)"

if ! $write; then
    printf '%s\n' "$block"
    exit 0
fi

[ -f "$page" ] || fail "no page $page"
begins="$(grep -cxF -- "$begin_marker" "$page" || true)"
ends="$(grep -cxF -- "$end_marker" "$page" || true)"
if [ "$begins" != 1 ] || [ "$ends" != 1 ]; then
    fail "$page needs one line '$begin_marker' and one line '$end_marker' (has $begins and $ends)"
fi
fresh="$(mktemp "$page.XXXXXX")"
trap 'rm -f "$fresh"' EXIT
state=before
while IFS= read -r line || [ -n "$line" ]; do
    case "$state:$line" in
        "before:$begin_marker")
            printf '%s\n%s\n' "$line" "$block"
            state=inside
            ;;
        "inside:$end_marker")
            printf '%s\n' "$line"
            state=after
            ;;
        inside:*) ;;
        *) printf '%s\n' "$line" ;;
    esac
done <"$page" >"$fresh"
[ "$state" = after ] || fail "$page has its end marker before its begin marker"
if ! chmod --reference="$page" -- "$fresh" || ! mv -f -- "$fresh" "$page"; then
    fail "could not replace $page"
fi
trap - EXIT
echo "Drew the library graph into $page."
