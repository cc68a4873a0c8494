# The capture-plan summary against building the plan's lists alone.
brindlex_add_benchmark(capture_summary LIBS brindlex_autosampler_plan)
