fs_add_fuzzer(NAME fuzz_font_metadata SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_font_metadata.cpp LIBS fs_graphics)
