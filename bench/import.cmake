# Import of a full keyboard through the import worker, against plain decoding
# with libsndfile.
brindlex_add_benchmark(import_worker PRIVATE_HOME LIBS brindlex_import)
pkg_check_modules(BRINDLEX_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_import_worker PRIVATE PkgConfig::BRINDLEX_BENCH_SNDFILE)
