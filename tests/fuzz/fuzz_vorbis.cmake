fs_add_fuzzer(NAME fuzz_vorbis SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_vorbis.cpp LIBS fs_audio)
