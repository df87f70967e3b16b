fs_add_fuzzer(NAME fuzz_atlas_metadata SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_atlas_metadata.cpp LIBS fs_graphics)
