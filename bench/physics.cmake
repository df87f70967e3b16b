fs_add_bench(NAME bench_physics SOURCES ${CMAKE_SOURCE_DIR}/bench/physics.cpp LIBS fs_model)
