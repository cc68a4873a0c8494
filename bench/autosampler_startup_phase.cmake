# The autosampler panel's last construction phase on large plug-in stores and
# fake devices against the plug-in stores' start-up load alone.
brindlex_add_benchmark(autosampler_startup_phase PRIVATE_HOME LIBS brindlex_autosampler_panel)
target_include_directories(bench_autosampler_startup_phase PRIVATE "${CMAKE_SOURCE_DIR}/tests")
