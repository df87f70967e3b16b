# The level design tools: compiling the sources, replaying the tutorial, and the solver's search rate.
fs_add_bench(NAME bench_levels
    SOURCES ${CMAKE_SOURCE_DIR}/bench/levels.cpp ${CMAKE_SOURCE_DIR}/tools/LevelSource.cpp
    LIBS fs_solver fs_model)
target_include_directories(bench_levels PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_compile_definitions(bench_levels PRIVATE FS_LEVELS_DIR="${CMAKE_SOURCE_DIR}/assets/levels")
