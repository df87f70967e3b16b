fs_add_bench(NAME bench_audio SOURCES ${CMAKE_SOURCE_DIR}/bench/audio.cpp LIBS fs_audio)
