# The 44.1 to 48 kHz conversion of one note, fast form against the direct one.
brindlex_add_benchmark(resample LIBS brindlex_export)
