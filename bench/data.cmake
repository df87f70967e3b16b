fs_add_bench(NAME bench_data SOURCES ${CMAKE_SOURCE_DIR}/bench/data.cpp LIBS fs_data)
