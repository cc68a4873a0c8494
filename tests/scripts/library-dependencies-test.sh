#!/usr/bin/env bash
# Every library of src/ uses only what src/libraries.txt lets it use. Each
# library's include path is all of src/, so the linker alone does not catch an
# include upward or sideways; this reads every include of src/ against the table:
#   library-dependencies-test.sh <source dir>   checks <source dir>/src
#   library-dependencies-test.sh --self-check   checks that each kind of fault is found
# The table lists each library after those it uses, so it has no circle. A
# library's sources lie directly in its folder (only they are built), its
# headers there or in a folder below it. A file may include its own
# library's headers and those of every library its library reaches through
# the table, never by a relative path. A use the table declares must be seen
# in an include of that library. The kind limits JUCE's modules: nojuce none,
# headless those without a window, audio no component, gui all.
set -uo pipefail

# As cmake/BrindlexJuce.cmake's BRINDLEX_JUCE_HEADLESS_MODULES.
headless_modules=" juce_core juce_events juce_data_structures juce_cryptography juce_audio_basics juce_audio_formats juce_audio_devices juce_dsp "
component_modules=" juce_gui_basics juce_gui_extra "

# Read with bash's own matching: a process per include line takes a minute.
include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'

# Prints one line per fault found in <src folder> (its libraries.txt and its
# files); the count of faults is the exit status (at most 255).
check_tree() {
    local src="$1" faults=0
    local -A kind=() uses=() reach=() seen_use=()
    local -a order=()
    fault() { echo "$1"; faults=$((faults + 1)); }
    # Sets library to the listed folder that holds <folder>, itself or the
    # nearest above it (empty: none).
    library_of() {
        library="$1"
        while [ -z "${kind[$library]:-}" ]; do
            [[ "$library" == */* ]] || { library=""; return 0; }
            library="${library%/*}"
        done
    }

    local line folder k used
    while IFS= read -r line || [ -n "$line" ]; do
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        read -r folder k rest <<<"$line"
        if [ -n "${kind[$folder]:-}" ]; then
            fault "libraries.txt: $folder is listed twice"
            continue
        fi
        case "$k" in
            nojuce | headless | audio | gui) ;;
            *) fault "libraries.txt: $folder has the kind '$k', not nojuce, headless, audio or gui" ;;
        esac
        [ -d "$src/$folder" ] || fault "libraries.txt: $folder is no folder of src/"
        local reached=" "
        for used in $rest; do
            if [ -z "${kind[$used]:-}" ]; then
                fault "libraries.txt: $folder uses $used, which is not listed above it (a circle, or no library)"
                continue
            fi
            reached+="$used ${reach[$used]# }"
        done
        kind[$folder]="$k"
        uses[$folder]="$rest"
        reach[$folder]="$reached"
        order+=("$folder")
    done < "$src/libraries.txt"

    local file rel dir own target tfolder module library
    while IFS= read -r -d '' file; do
        rel="${file#"$src"/}"
        dir="${rel%/*}"
        if [ "$dir" = "$rel" ]; then
            fault "$rel: lies in src/ itself, in no library"
            continue
        fi
        library_of "$dir"
        own="$library"
        if [ -z "$own" ]; then
            fault "$rel: src/$dir is no library of libraries.txt"
            continue
        fi
        if [ "$own" != "$dir" ] && [[ "$rel" != *.h ]]; then
            fault "$rel: a source below its library's folder (src/$own), which is not built"
            continue
        fi
        while IFS= read -r line; do
            [[ "$line" =~ $include_pattern ]] || continue
            target="${BASH_REMATCH[1]}"
            if [[ "$target" == *../* || "$target" == ./* ]]; then
                fault "$rel: includes by a relative path: $target"
                continue
            fi
            if [[ "$target" == juce_* ]]; then
                module="${target%%/*}"
                case "${kind[$own]}" in
                    nojuce) fault "$rel: $own includes $target, but it includes no JUCE header" ;;
                    headless)
                        [[ "$headless_modules" == *" $module "* ]] ||
                            fault "$rel: $own includes $target, but it sees only JUCE's headless modules" ;;
                    audio)
                        [[ "$component_modules" == *" $module "* ]] &&
                            fault "$rel: $own includes $target, but it shows no component" ;;
                esac
                continue
            fi
            [[ "$target" == */* ]] || continue
            # The header's folder names its library; a first folder that is one
            # of src/'s means the header is ours.
            library_of "${target%/*}"
            tfolder="$library"
            if [ -z "$tfolder" ]; then
                [ -d "$src/${target%%/*}" ] && fault "$rel: includes $target, which is in no library"
                continue
            fi
            [ "$tfolder" = "$own" ] && continue
            seen_use["$own $tfolder"]=1
            [[ "${reach[$own]}" == *" $tfolder "* ]] ||
                fault "$rel: $own includes $target, but libraries.txt does not let $own use $tfolder"
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
    done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)

    for folder in "${order[@]}"; do
        for used in ${uses[$folder]}; do
            [ -n "${seen_use["$folder $used"]:-}" ] ||
                fault "libraries.txt: $folder uses $used, but no file of $folder includes one of its headers"
        done
    done
    return $((faults > 255 ? 255 : faults))
}

if [ "${1:-}" != --self-check ]; then
    src="${1:?source dir}/src"
    [ -f "$src/libraries.txt" ] || { echo "no table $src/libraries.txt"; exit 1; }
    check_tree "$src"
    faults=$?
    [ "$faults" -eq 0 ] && echo "Every include of src/ keeps to libraries.txt." && exit 0
    echo "$faults fault(s) against libraries.txt"
    exit 1
fi

# The self-check: a small tree that keeps the rules, then each fault alone;
# last, the real tree with one include upward.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
plant() { # file, lines...
    local file="$work/tree/$1"
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" > "$file"
}
fresh_tree() {
    rm -rf "$work/tree"
    plant libraries.txt '# folder kind uses' 'base headless' 'host nojuce' \
        'engine/plan headless' 'engine/run audio engine/plan base host' 'ui gui engine/run'
    plant base/Base.h '#pragma once' '#include <juce_core/juce_core.h>' '#include <vector>'
    plant host/Host.cpp '#include "host/Host.h"' '#include <dlfcn.h>'
    plant engine/plan/Plan.h '#pragma once' '#include <juce_audio_basics/juce_audio_basics.h>'
    plant engine/run/Run.cpp '#include "engine/plan/Plan.h"' '  #  include "base/Base.h"' '#include "host/Host.h"' \
        '#include <juce_audio_processors/juce_audio_processors.h>' '#include "pluginterfaces/base/ftypes.h"'
    # The ui reaches base through engine/run without declaring it.
    plant ui/Panel.cpp '#include "engine/run/Run.h"' '#include "base/Base.h"' '#include <juce_gui_basics/juce_gui_basics.h>'
}
expect() { # description, expected outcome (keeps | fails), tree
    local outcome=keeps
    check_tree "$3" > "$work/out" || outcome=fails
    if [ "$outcome" != "$2" ]; then
        echo "FAIL: $1: expected the check to say it $2, it $outcome:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

fresh_tree
expect "a tree that keeps the rules" keeps "$work/tree"
cases=(
    "an include upward|base/Up.cpp|#include \"ui/Panel.h\""
    "an include upward inside a folder of libraries|engine/plan/Up.h|#include \"engine/run/Run.h\""
    "an include upward indented after the hash|engine/plan/Up.h|  #  include \"engine/run/Run.h\""
    "an include sideways|host/Side.cpp|#include \"base/Base.h\""
    "a relative include|engine/run/Rel.cpp|#include \"../plan/Plan.h\""
    "a header in no library|ui/Odd.cpp|#include \"engine/Flat.h\""
    "a file outside the libraries|engine/Flat.cpp|#include <vector>"
    "a folder that is no library|extras/Part.h|#include <vector>"
    "a source below its library's folder|ui/sub/Part.cpp|#include <vector>"
    "a file in src/ itself|Loose.cpp|#include <vector>"
    "a headless library shows a component|base/Ask.cpp|#include <juce_gui_basics/juce_gui_basics.h>"
    "an audio library shows a component|engine/run/Ask.cpp|#include <juce_gui_extra/juce_gui_extra.h>"
    "a library without JUCE includes JUCE|host/Core.cpp|#include <juce_core/juce_core.h>"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r description file line <<<"$entry"
    fresh_tree
    plant "$file" "$line"
    expect "$description" fails "$work/tree"
done
table_cases=(
    "a circle in the table|base headless ui"
    "a use nothing includes|extra headless base"
    "a library listed twice|base headless"
    "an unknown kind|odd widgets"
    "a listed folder that does not exist|missing headless"
)
for entry in "${table_cases[@]}"; do
    IFS='|' read -r description line <<<"$entry"
    fresh_tree
    [ "$description" = "a use nothing includes" ] && plant extra/Extra.cpp '#include <vector>'
    [ "$description" = "an unknown kind" ] && plant odd/Odd.cpp '#include <vector>'
    if [ "$description" = "a circle in the table" ]; then
        sed -i 's/^base headless$/base headless ui/' "$work/tree/libraries.txt"
    else
        echo "$line" >> "$work/tree/libraries.txt"
    fi
    expect "$description" fails "$work/tree"
done

# The project's own tree, with one include upward planted in its lowest library.
here="$(cd "$(dirname "$0")/../.." && pwd)"
cp -R "$here/src" "$work/real" || { echo "FAIL: could not copy $here/src"; exit 1; }
expect "the project's tree as it is" keeps "$work/real"
lowest="$(awk '!/^[[:space:]]*(#|$)/ { print $1; exit }' "$work/real/libraries.txt")"
echo '#include "editor/MainComponent.h"' > "$work/real/$lowest/PlantedUpward.cpp"
expect "the project's tree with $lowest including the editor" fails "$work/real"

[ "$failures" -eq 0 ] && echo "Every planted fault was found." && exit 0
exit 1
