# Reading a Tonverk map of 120 slices of one long recording against decoding
# that recording once with libsndfile.
brindlex_add_benchmark(elmulti_import PRIVATE_HOME LIBS brindlex_import)
pkg_check_modules(BRINDLEX_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_elmulti_import PRIVATE PkgConfig::BRINDLEX_BENCH_SNDFILE)
