# A full layout pass of the autosampler panel against placing the same
# controls at fixed rectangles.
brindlex_add_benchmark(autosampler_panel_layout PRIVATE_HOME LIBS brindlex_autosampler_panel)
