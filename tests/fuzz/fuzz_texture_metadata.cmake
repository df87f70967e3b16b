fs_add_fuzzer(NAME fuzz_texture_metadata SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_texture_metadata.cpp LIBS fs_graphics)
