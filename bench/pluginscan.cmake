# The scan program's isolation against the same work in one process. Needs the
# test plug-ins and the test build of the program, which come with the tests.
if(TARGET brindlex_test_vst3 AND TARGET pluginscan_test_host)
    brindlex_add_benchmark(pluginscan PRIVATE_HOME LIBS brindlex_pluginscan)
    add_dependencies(bench_pluginscan brindlex_test_vst3 BrindlexPluginScan pluginscan_test_host)
    target_compile_definitions(bench_pluginscan PRIVATE
        BRINDLEX_PLUGIN_SCAN="$<TARGET_FILE:BrindlexPluginScan>"
        BRINDLEX_PLUGIN_SCAN_TEST_HOST="$<TARGET_FILE:pluginscan_test_host>"
        BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
