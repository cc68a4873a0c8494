# Cold builds are dominated by parsing JUCE's module headers again in every
# unit. Two precompiled headers carry them: one for headless code, one for GUI
# code (their module roots and definitions differ, so one cannot serve both).
# Every target of ours reuses one of them; brindlex_juce and the test plug-ins
# never do. GCC accepts a precompiled header only when -fpic / -fpie match, so
# executables that reuse one are compiled with -fPIC, like the libraries.
#
#   brindlex_reuse_pch(<target> HEADLESS|GUI [TESTS])
#   brindlex_reuse_pch_for(<target> [TESTS] <libraries...>)  GUI when one of them is GUI code
#   brindlex_add_test_pch()                          the TESTS variants, GoogleTest added
#   brindlex_unity(<target>)                         our libraries and test programs, in batches of at most 8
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

# Test units all include GoogleTest too; parsing it again in each of them
# costs about as much as a small test's own code.
function(brindlex_add_test_pch)
    foreach(kind IN ITEMS headless gui)
        string(TOUPPER ${kind} upper)
        add_library(brindlex_pch_${kind}_tests STATIC "${BRINDLEX_PCH_ANCHOR}")
        target_link_libraries(brindlex_pch_${kind}_tests PRIVATE brindlex_juce_${kind} GTest::gtest GTest::gmock brindlex_warnings)
        target_precompile_headers(brindlex_pch_${kind}_tests PRIVATE ${BRINDLEX_PCH_${upper}_HEADERS}
            <gtest/gtest.h> <gmock/gmock.h>)
    endforeach()
endfunction()

function(brindlex_reuse_pch target kind)
    # ARGV2 is only defined when given (a caller's would show through).
    set(variant "")
    if(ARGC GREATER 2)
        if(NOT ARGV2 STREQUAL "TESTS")
            message(FATAL_ERROR "brindlex_reuse_pch: TESTS or nothing after the kind, not '${ARGV2}'")
        endif()
        set(variant "_tests")
    endif()
    if(kind STREQUAL "GUI")
        target_precompile_headers(${target} REUSE_FROM brindlex_pch_gui${variant})
    elseif(kind STREQUAL "HEADLESS")
        target_precompile_headers(${target} REUSE_FROM brindlex_pch_headless${variant})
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
    set(libs ${ARGN})
    set(variant "")
    if(libs)
        list(GET libs 0 first)
        if(first STREQUAL "TESTS")
            set(variant TESTS)
            list(REMOVE_AT libs 0)
        endif()
    endif()
    foreach(lib IN LISTS libs)
        if(TARGET ${lib})
            get_target_property(lib_kind ${lib} BRINDLEX_JUCE_KIND)
            if(lib_kind STREQUAL "GUI")
                set(kind GUI)
            endif()
        endif()
    endforeach()
    brindlex_reuse_pch(${target} ${kind} ${variant})
endfunction()

# Off for tools that want every source as its own unit (clangd, clang-tidy).
option(BRINDLEX_UNITY_BUILD "Build our libraries and test programs in unity batches" ON)

function(brindlex_unity target)
    if(BRINDLEX_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()
