fs_add_fuzzer(NAME fuzz_png SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_png.cpp LIBS fs_graphics)
