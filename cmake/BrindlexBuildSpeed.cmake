# Cold builds are dominated by parsing JUCE's module headers again in every
# unit. Two precompiled headers carry them: one for headless code, one for GUI
# code (their module roots and definitions differ, so one cannot serve both).
# Every target of ours reuses one of them; brindlex_juce and the test plug-ins
# never do. GCC accepts a precompiled header only when -fpic / -fpie match, so
# executables that reuse one are compiled with -fPIC, like the libraries.
#
#   brindlex_reuse_pch(<target> HEADLESS|GUI)
#   brindlex_reuse_pch_for(<target> <libraries...>)  GUI when one of them is GUI code
#   brindlex_unity(<target>)                         our libraries, in batches of at most 8
#
# Units that define a JUCE option before including JUCE (the X11 headers) take
# neither: the precompiled header would come first and the option would be lost.

set(BRINDLEX_PCH_HEADLESS_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <optional> <set> <string> <thread> <unordered_map>
    <utility> <vector>
    <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
    <juce_audio_basics/juce_audio_basics.h> <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_devices/juce_audio_devices.h>)
set(BRINDLEX_PCH_GUI_HEADERS ${BRINDLEX_PCH_HEADLESS_HEADERS}
    <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_processors/juce_audio_processors.h>)

set(BRINDLEX_PCH_ANCHOR "${CMAKE_BINARY_DIR}/brindlex-pch/PchAnchor.cpp")
if(NOT EXISTS "${BRINDLEX_PCH_ANCHOR}")
    file(WRITE "${BRINDLEX_PCH_ANCHOR}" "// The precompiled header's own unit.\n")
endif()
foreach(kind IN ITEMS headless gui)
    string(TOUPPER ${kind} upper)
    add_library(brindlex_pch_${kind} STATIC "${BRINDLEX_PCH_ANCHOR}")
    target_link_libraries(brindlex_pch_${kind} PRIVATE brindlex_juce_${kind} brindlex_warnings)
    target_precompile_headers(brindlex_pch_${kind} PRIVATE ${BRINDLEX_PCH_${upper}_HEADERS})
endforeach()

function(brindlex_reuse_pch target kind)
    if(kind STREQUAL "GUI")
        target_precompile_headers(${target} REUSE_FROM brindlex_pch_gui)
    elseif(kind STREQUAL "HEADLESS")
        target_precompile_headers(${target} REUSE_FROM brindlex_pch_headless)
    else()
        message(FATAL_ERROR "brindlex_reuse_pch: HEADLESS or GUI, not '${kind}'")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${target} PRIVATE -fPIC)
    endif()
endfunction()

# The GUI header for a program when any of the given libraries is GUI code.
function(brindlex_reuse_pch_for target)
    set(kind HEADLESS)
    foreach(lib IN LISTS ARGN)
        if(TARGET ${lib})
            get_target_property(lib_kind ${lib} BRINDLEX_JUCE_KIND)
            if(lib_kind STREQUAL "GUI")
                set(kind GUI)
            endif()
        endif()
    endforeach()
    brindlex_reuse_pch(${target} ${kind})
endfunction()

# Off for tools that want every source as its own unit (clangd, clang-tidy).
option(BRINDLEX_UNITY_BUILD "Build our libraries in unity batches" ON)

function(brindlex_unity target)
    if(BRINDLEX_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()
