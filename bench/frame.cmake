fs_add_bench(NAME bench_frame SOURCES ${CMAKE_SOURCE_DIR}/bench/frame.cpp LIBS fs_app)
