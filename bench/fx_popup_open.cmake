# Opening the FX chain popup with a large FX list against JUCE listing and
# sorting the same list.
brindlex_add_benchmark(fx_popup_open LIBS brindlex_autosampler_panel)
