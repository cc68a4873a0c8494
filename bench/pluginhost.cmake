# Needs the test plug-ins, which are built with the tests.
if(TARGET brindlex_test_clap AND TARGET brindlex_test_vst3)
    brindlex_add_benchmark(pluginhost LIBS brindlex_pluginbridge brindlex_pluginhost)
    add_dependencies(bench_pluginhost brindlex_test_clap brindlex_test_vst3)
    target_compile_definitions(bench_pluginhost PRIVATE
        BRINDLEX_TEST_CLAP="$<TARGET_FILE:brindlex_test_clap>"
        BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
