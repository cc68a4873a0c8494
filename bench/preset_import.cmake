# Importing a preset of 2,000 slices over 20 files against decoding them once.
brindlex_add_benchmark(preset_import PRIVATE_HOME LIBS brindlex_import)
pkg_check_modules(BRINDLEX_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_preset_import PRIVATE PkgConfig::BRINDLEX_BENCH_SNDFILE)
