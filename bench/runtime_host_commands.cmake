# Command delivery to the isolated runtime host: a burst against spaced
# commands. Needs the test synth and the test build of the scan program.
if(TARGET brindlex_test_vst3 AND TARGET pluginscan_test_host)
    brindlex_add_benchmark(runtime_host_commands PRIVATE_HOME LIBS brindlex_autosampler_runtime)
    add_dependencies(bench_runtime_host_commands brindlex_test_vst3 pluginscan_test_host)
    target_compile_definitions(bench_runtime_host_commands PRIVATE
        BRINDLEX_PLUGIN_SCAN_TEST_HOST="$<TARGET_FILE:pluginscan_test_host>"
        BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
