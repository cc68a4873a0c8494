# Reading a large SFZ text against reading its bytes and splitting them into lines.
brindlex_add_benchmark(sfz_parse PRIVATE_HOME LIBS brindlex_formats)
