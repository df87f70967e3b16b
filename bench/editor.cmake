fs_add_bench(NAME bench_editor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor.cpp LIBS fs_editor)
