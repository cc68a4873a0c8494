# A capture run against the same blocks through the plug-in alone; needs the
# test VST3 module, built with the tests, and counts the job thread's allocations.
if(TARGET brindlex_test_vst3)
    brindlex_add_benchmark(capture_job LIBS brindlex_autosampler_capture)
    target_include_directories(bench_capture_job PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_link_libraries(bench_capture_job PRIVATE brindlex_test_counting_allocator)
    add_dependencies(bench_capture_job brindlex_test_vst3)
    target_compile_definitions(bench_capture_job PRIVATE BRINDLEX_TEST_VST3="${BRINDLEX_TEST_VST3_BUNDLE}")
endif()
