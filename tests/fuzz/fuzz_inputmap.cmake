fs_add_fuzzer(NAME fuzz_inputmap SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_inputmap.cpp LIBS fs_input)
