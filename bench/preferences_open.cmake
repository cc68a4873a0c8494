# Opening the Preferences window's content against building its two device
# selectors alone, for the same fake device managers.
brindlex_add_benchmark(preferences_open PRIVATE_HOME LIBS brindlex_preferences)
target_include_directories(bench_preferences_open PRIVATE "${PROJECT_SOURCE_DIR}/tests")
