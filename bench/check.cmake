# The editor's frame while its check searches a level in the background.
fs_add_bench(NAME bench_check SOURCES ${CMAKE_SOURCE_DIR}/bench/check.cpp ${CMAKE_SOURCE_DIR}/tools/LevelSource.cpp
    LIBS fs_app)
target_include_directories(bench_check PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_compile_definitions(bench_check PRIVATE FS_LEVELS_DIR="${CMAKE_SOURCE_DIR}/assets/levels")
