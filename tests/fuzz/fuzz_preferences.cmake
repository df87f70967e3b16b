fs_add_fuzzer(NAME fuzz_preferences SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_preferences.cpp LIBS fs_session)
