# The files that ship with the program (logos, keyboard presets, export
# templates, pictures) are compiled into it, so the program finds them the same
# from any build folder and from any copy of its folder.
#
#   brindlex_bundle_files(<target> <folder>)
# adds to <target> a generated source holding every file under <folder>, keyed
# by its '/'-separated path relative to <folder> (see platform/BundledAssets.h).
# The source is generated again whenever one of the files changes.
#
# In script mode (cmake -P) this file writes that source: -DROOT=<folder>
# -DOUTPUT=<file.cpp> -DFILES=<relative paths joined by '|'>.

if(CMAKE_SCRIPT_MODE_FILE)
    string(REPLACE "|" ";" files "${FILES}")
    set(text "// Generated from the files in the resources folder; do not edit.\n")
    string(APPEND text "#include \"platform/BundledAssetTable.h\"\n\nnamespace bundled_assets\n{\nnamespace\n{\n")
    set(table "")
    set(index 0)
    foreach(path IN LISTS files)
        file(READ "${ROOT}/${path}" hex HEX)
        string(LENGTH "${hex}" digits)
        math(EXPR size "${digits} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        # A zero after the bytes: never part of the file, but an empty file still gets an array.
        string(APPEND text "const unsigned char data${index}[] = { ${bytes}0x00 };\n")
        string(APPEND table "    { \"${path}\", data${index}, ${size} },\n")
        math(EXPR index "${index} + 1")
    endforeach()
    string(APPEND text "} // namespace\n\nconst Entry entries[] = {\n${table}};\n")
    string(APPEND text "const int entryCount = ${index};\n} // namespace bundled_assets\n")
    file(WRITE "${OUTPUT}" "${text}")
    return()
endif()

set(BRINDLEX_BUNDLED_FILES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(brindlex_bundle_files target folder)
    file(GLOB_RECURSE paths CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*")
    list(SORT paths)
    set(absolute "")
    foreach(path IN LISTS paths)
        if(path MATCHES "[|\"\\\\]")
            message(FATAL_ERROR "A bundled file's name may not hold '|', '\"' or '\\': ${path}")
        endif()
        list(APPEND absolute "${folder}/${path}")
    endforeach()
    string(REPLACE ";" "|" joined "${paths}")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_bundled_assets.cpp")
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DROOT=${folder}" "-DOUTPUT=${output}" "-DFILES=${joined}"
                -P "${BRINDLEX_BUNDLED_FILES_SCRIPT}"
        DEPENDS ${absolute} "${BRINDLEX_BUNDLED_FILES_SCRIPT}"
        COMMENT "Bundling the files of ${folder}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
