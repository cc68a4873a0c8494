# A Stop and a quit while a capture run waits for the isolated host's cut
# note. Needs the test synth and the test build of the scan program.
if(TARGET brindlex_test_vst3 AND TARGET pluginscan_test_host)
    brindlex_add_benchmark(isolated_stop PRIVATE_HOME LIBS brindlex_autosampler_capture)
    add_dependencies(bench_isolated_stop brindlex_test_vst3 pluginscan_test_host)
    target_compile_definitions(bench_isolated_stop PRIVATE
        BRINDLEX_PLUGIN_SCAN_TEST_HOST="$<TARGET_FILE:pluginscan_test_host>"
        BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
