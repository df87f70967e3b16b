fs_add_bench(NAME bench_menus SOURCES ${CMAKE_SOURCE_DIR}/bench/menus.cpp LIBS fs_app)
