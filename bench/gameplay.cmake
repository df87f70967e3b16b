fs_add_bench(NAME bench_gameplay SOURCES ${CMAKE_SOURCE_DIR}/bench/gameplay.cpp LIBS fs_app)
