#!/usr/bin/env bash
# The autosampler's layers depend one way, from the panel down to the plan:
#   plan -> pluginknowledge -> runtime -> capture -> panel
# Every library's include path is all of src/, so the linker alone does not
# catch an include upward; this reads each layer's includes:
#   autosampler-layers-test.sh <source dir>   checks src/autosampler
#   autosampler-layers-test.sh --self-check   checks that each kind of fault is found
# A file of a layer may include its own layer's headers and those of the
# layers below it. Below the panel no file includes the application's,
# editor's, preferences' or tours' headers (the settings store,
# app/settings/, is below every layer) nor a JUCE GUI module: no component.
# The plan includes nothing from src/ outside itself.
set -uo pipefail

layers=(plan pluginknowledge runtime capture panel)

declare -A layer_position # name -> position
for i in "${!layers[@]}"; do
    layer_position[${layers[$i]}]=$i
done

# Read with bash's own matching: a process per include line takes a minute.
include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">]'

# Prints one line per fault found under <autosampler folder>; the count of
# faults is the exit status (at most 255).
check_tree() {
    local root="$1" faults=0 file rel layer own line target target_layer target_index
    while IFS= read -r -d '' file; do
        rel="${file#"$root"/}"
        layer="${rel%%/*}"
        if [ "$layer" = "$rel" ] || [ -z "${layer_position[$layer]:-}" ]; then
            echo "$rel: outside the layers (${layers[*]})"
            faults=$((faults + 1))
            continue
        fi
        own="${layer_position[$layer]}"
        while IFS= read -r line; do
            target="$line"
            [[ "$line" =~ $include_pattern ]] && target="${BASH_REMATCH[1]}"
            case "$target" in
                *../*)
                    echo "$rel: includes by a relative path: $target"
                    faults=$((faults + 1))
                    ;;
                autosampler/*)
                    target_layer="${target#*/}"
                    target_layer="${target_layer%%/*}"
                    target_index=""
                    [ -n "$target_layer" ] && target_index="${layer_position[$target_layer]:-}"
                    if [ -z "$target_index" ] || [ "$target" = "autosampler/$target_layer" ]; then
                        echo "$rel: includes $target, which is in no layer"
                        faults=$((faults + 1))
                    elif [ "$target_index" -gt "$own" ]; then
                        echo "$rel: $layer includes $target, a header of $target_layer above it"
                        faults=$((faults + 1))
                    fi
                    ;;
                app/settings/*) ;;
                app/* | editor/* | preferences/* | tours/*)
                    if [ "$layer" != panel ]; then
                        echo "$rel: $layer includes $target, above the autosampler"
                        faults=$((faults + 1))
                    fi
                    ;;
                juce_gui_basics/* | juce_gui_extra/*)
                    if [ "$layer" != panel ]; then
                        echo "$rel: $layer includes $target: no component below the panel"
                        faults=$((faults + 1))
                    fi
                    ;;
                */*)
                    if [ "$layer" = plan ] && [[ "$target" != juce_* ]]; then
                        echo "$rel: the plan includes $target from outside itself"
                        faults=$((faults + 1))
                    fi
                    ;;
            esac
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
    done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
    return $((faults > 255 ? 255 : faults))
}

if [ "${1:-}" != --self-check ]; then
    root="$1/src/autosampler"
    [ -d "$root" ] || { echo "no folder $root"; exit 1; }
    for layer in "${layers[@]}"; do
        [ -d "$root/$layer" ] || { echo "no layer folder $root/$layer"; exit 1; }
    done
    check_tree "$root"
    faults=$?
    [ "$faults" -eq 0 ] && echo "The autosampler's layers include one way." && exit 0
    echo "$faults include(s) against the layering"
    exit 1
fi

# The self-check: a small tree that keeps the rules, then each fault alone.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
plant() { # layer/file, lines...
    local file="$work/tree/$1"
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" > "$file"
}
fresh_tree() {
    rm -rf "$work/tree"
    plant plan/Plan.h '#pragma once' '#include <juce_core/juce_core.h>' '#include <vector>'
    plant pluginknowledge/Store.h '#pragma once' '#include "platform/SafeFileReplace.h"' '#include "app/settings/AppSettings.h"'
    plant runtime/Runtime.h '#pragma once' '#include "autosampler/plan/Plan.h"' '#include "autosampler/pluginknowledge/Store.h"'
    plant capture/Job.cpp '#include "autosampler/runtime/Runtime.h"' '  #  include "autosampler/capture/Job.h"'
    plant panel/Panel.cpp '#include "autosampler/capture/Job.h"' '#include "app/ThemePalette.h"' \
        '#include <juce_gui_basics/juce_gui_basics.h>'
}
expect() { # description, expected outcome (keeps | fails)
    local outcome=keeps
    check_tree "$work/tree" > "$work/out" || outcome=fails
    if [ "$outcome" != "$2" ]; then
        echo "FAIL: $1: expected the check to say it $2, it $outcome:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

fresh_tree
expect "a tree that keeps the rules" keeps
cases=(
    "plan includes runtime|plan/Plan.cpp|#include \"autosampler/runtime/Runtime.h\""
    "runtime includes capture|runtime/Loader.cpp|#include \"autosampler/capture/Job.h\""
    "capture includes the panel|capture/Job.h|#include \"autosampler/panel/Panel.h\""
    "plug-in knowledge includes the runtime|pluginknowledge/Store.cpp|#include \"autosampler/runtime/Runtime.h\""
    "an include indented after the hash|runtime/Other.h|  #  include \"autosampler/panel/Panel.h\""
    "runtime includes the application's theme|runtime/Colour.cpp|#include \"app/ThemePalette.h\""
    "capture includes the tours|capture/Tour.cpp|#include \"tours/AutosamplerTourAccess.h\""
    "capture includes the application's clean-up|capture/Job.cpp|#include \"app/LegacyCleanup.h\""
    "capture shows a component|capture/Choose.cpp|#include <juce_gui_extra/juce_gui_extra.h>"
    "plug-in knowledge shows a component|pluginknowledge/Ask.cpp|#include <juce_gui_basics/juce_gui_basics.h>"
    "the plan includes the platform library|plan/Note.cpp|#include \"platform/RegularFile.h\""
    "a relative include|capture/Up.cpp|#include \"../panel/Panel.h\""
    "a header in no layer|panel/Odd.cpp|#include \"autosampler/Flat.h\""
    "a file outside the layers|Flat.cpp|#include <vector>"
    "a folder that is no layer|helpers/Helper.cpp|#include <vector>"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r description file line <<<"$entry"
    fresh_tree
    plant "$file" "$line"
    expect "$description" fails
done
[ "$failures" -eq 0 ] && echo "Every planted fault was found." && exit 0
exit 1
