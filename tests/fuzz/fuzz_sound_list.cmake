fs_add_fuzzer(NAME fuzz_sound_list SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_sound_list.cpp LIBS fs_audio)
