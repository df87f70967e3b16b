fs_add_fuzzer(NAME fuzz_level_source
    SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_level_source.cpp ${CMAKE_SOURCE_DIR}/tools/LevelSource.cpp
    LIBS fs_model)
target_include_directories(fuzz_level_source PRIVATE ${CMAKE_SOURCE_DIR}/tools)
