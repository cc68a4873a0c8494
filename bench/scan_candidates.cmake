# Candidate selection over a large plug-in tree against `find` listing it, and
# the start-up load of the plug-in stores against JUCE parsing the same files.
brindlex_add_benchmark(scan_candidates PRIVATE_HOME LIBS brindlex_autosampler)
brindlex_add_benchmark(plugin_store_startup PRIVATE_HOME LIBS brindlex_autosampler)
