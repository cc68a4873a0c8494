# Needs the test VST3 module, which is built with the tests.
if(TARGET brindlex_test_vst3)
    brindlex_add_benchmark(instrument_loading PRIVATE_HOME LIBS brindlex_autosampler_runtime)
    add_dependencies(bench_instrument_loading brindlex_test_vst3)
    target_compile_definitions(bench_instrument_loading PRIVATE BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
