fs_add_fuzzer(NAME fuzz_lvl SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_lvl.cpp LIBS fs_model)
