# The scanner's queue on the panel's timer against the same children spawned
# back to back. Needs the stand-in scan program, which comes with the tests.
if(TARGET fake_plugin_scan)
    brindlex_add_benchmark(scan_queue PRIVATE_HOME LIBS brindlex_autosampler_panel)
    add_dependencies(bench_scan_queue fake_plugin_scan)
    target_compile_definitions(bench_scan_queue PRIVATE BRINDLEX_FAKE_PLUGIN_SCAN="$<TARGET_FILE:fake_plugin_scan>")
endif()
