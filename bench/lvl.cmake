fs_add_bench(NAME bench_lvl SOURCES ${CMAKE_SOURCE_DIR}/bench/lvl.cpp LIBS fs_model)
