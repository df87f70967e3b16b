fs_add_bench(NAME bench_graphics SOURCES ${CMAKE_SOURCE_DIR}/bench/graphics.cpp LIBS fs_graphics)
