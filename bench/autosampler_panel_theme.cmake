# Building the complete autosampler panel with its theme applied against as
# many plain JUCE controls, and its theme switch against a look-and-feel
# change of the same tree.
brindlex_add_benchmark(autosampler_panel_theme PRIVATE_HOME LIBS brindlex_autosampler_panel)
