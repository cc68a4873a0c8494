# JUCE's modules are compiled once, into brindlex_juce. Our targets never link a
# juce:: module target themselves; they link one of two interface targets:
#   brindlex_juce_headless - include path holds only the non-GUI modules, so a
#                            juce_gui_* include in headless code fails to compile
#   brindlex_juce_gui      - adds the GUI and plug-in hosting modules

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRINDLEX_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg)

set(BRINDLEX_JUCE_HEADLESS_MODULES
    juce_core juce_events juce_data_structures juce_cryptography
    juce_audio_basics juce_audio_formats juce_audio_devices juce_dsp)
set(BRINDLEX_JUCE_GUI_MODULES
    juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_processors juce_audio_utils)

add_library(brindlex_juce STATIC)
foreach(module IN LISTS BRINDLEX_JUCE_HEADLESS_MODULES BRINDLEX_JUCE_GUI_MODULES)
    target_link_libraries(brindlex_juce PRIVATE juce::${module})
endforeach()
# Third-party code: its warnings are not ours to fix.
target_compile_options(brindlex_juce PRIVATE -w)
target_link_libraries(brindlex_juce PUBLIC PkgConfig::BRINDLEX_SYSTEM_CODECS)

set(BRINDLEX_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_AU=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
target_compile_definitions(brindlex_juce PUBLIC ${BRINDLEX_JUCE_DEFINITIONS})

# Headless code sees only the headless modules as available, so headers such
# as juce_audio_devices.h do not pull in juce_graphics there. On Linux these
# flags change no class layout of the headless modules.
foreach(module IN LISTS BRINDLEX_JUCE_HEADLESS_MODULES)
    list(APPEND BRINDLEX_JUCE_HEADLESS_AVAILABLE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
foreach(module IN LISTS BRINDLEX_JUCE_GUI_MODULES)
    list(APPEND BRINDLEX_JUCE_GUI_AVAILABLE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(brindlex_juce PUBLIC ${BRINDLEX_JUCE_HEADLESS_AVAILABLE}
                                         PRIVATE ${BRINDLEX_JUCE_GUI_AVAILABLE})

# Include roots holding symlinks to the chosen modules only.
function(brindlex_make_module_root dir)
    file(MAKE_DIRECTORY "${dir}")
    foreach(module IN LISTS ARGN)
        if(NOT EXISTS "${dir}/${module}")
            file(CREATE_LINK "${JUCE_MODULES_DIR}/${module}" "${dir}/${module}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

set(BRINDLEX_JUCE_HEADLESS_ROOT "${CMAKE_BINARY_DIR}/juce-modules/headless")
set(BRINDLEX_JUCE_GUI_ROOT "${CMAKE_BINARY_DIR}/juce-modules/gui")
brindlex_make_module_root("${BRINDLEX_JUCE_HEADLESS_ROOT}" ${BRINDLEX_JUCE_HEADLESS_MODULES})
brindlex_make_module_root("${BRINDLEX_JUCE_GUI_ROOT}" ${BRINDLEX_JUCE_GUI_MODULES})

add_library(brindlex_juce_headless INTERFACE)
target_include_directories(brindlex_juce_headless SYSTEM INTERFACE "${BRINDLEX_JUCE_HEADLESS_ROOT}")
target_link_libraries(brindlex_juce_headless INTERFACE brindlex_juce)

add_library(brindlex_juce_gui INTERFACE)
target_include_directories(brindlex_juce_gui SYSTEM INTERFACE "${BRINDLEX_JUCE_GUI_ROOT}")
target_compile_definitions(brindlex_juce_gui INTERFACE ${BRINDLEX_JUCE_GUI_AVAILABLE})
target_link_libraries(brindlex_juce_gui INTERFACE brindlex_juce_headless)
