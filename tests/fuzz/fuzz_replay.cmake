fs_add_fuzzer(NAME fuzz_replay SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_replay.cpp LIBS fs_model)
