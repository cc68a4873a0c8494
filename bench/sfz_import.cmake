# The reading stage of an SFZ import against plain decoding with libsndfile.
brindlex_add_benchmark(sfz_import PRIVATE_HOME LIBS brindlex_import)
pkg_check_modules(BRINDLEX_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_sfz_import PRIVATE PkgConfig::BRINDLEX_BENCH_SNDFILE)
