# The Helix period estimate and seam-feature collection on one note.
brindlex_add_benchmark(period_estimate LIBS brindlex_loop brindlex_model)
