fs_add_fuzzer(NAME fuzz_physics SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_physics.cpp LIBS fs_model)
