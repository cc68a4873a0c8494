# Candidate selection over a large plug-in tree against `find` listing it, and
# the start-up load of the plug-in stores against JUCE parsing the same files.
brindlex_add_benchmark(scan_candidates PRIVATE_HOME LIBS brindlex_autosampler_pluginknowledge)
brindlex_add_benchmark(plugin_store_startup PRIVATE_HOME LIBS brindlex_autosampler_pluginknowledge)
# The XML screen against the parse it guards, on the largest store of a
# 2,000-plug-in setup; one scan result of 2,000 plug-ins read and stored.
brindlex_add_benchmark(store_xml_screen PRIVATE_HOME LIBS brindlex_autosampler_pluginknowledge)
brindlex_add_benchmark(scan_result_store PRIVATE_HOME LIBS brindlex_autosampler_pluginknowledge)
