fs_add_fuzzer(NAME fuzz_json_datavalue SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_json_datavalue.cpp LIBS fs_data)
