# Typing into the plug-in search: the instrument choosers rebuilt per
# keystroke against JUCE listing, filtering and sorting the same list.
brindlex_add_benchmark(plugin_chooser_search LIBS brindlex_autosampler_panel)
