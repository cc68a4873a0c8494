# Hiding 500 of 2,000 listed plug-ins against writing the files it leaves once.
brindlex_add_benchmark(plugin_quarantine PRIVATE_HOME LIBS brindlex_autosampler_pluginknowledge)
