fs_add_fuzzer(NAME fuzz_json SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_json.cpp LIBS fs_data)
