fs_add_bench(NAME bench_passes SOURCES ${CMAKE_SOURCE_DIR}/bench/passes.cpp LIBS fs_app)
