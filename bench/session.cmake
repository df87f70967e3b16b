# The game beside the floor of its stack, as whole processes under X with a swap-counting library.
if(TARGET floodspire)
find_package(PkgConfig REQUIRED)
find_package(X11 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
pkg_check_modules(FS_BENCH_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(bench_swapcount MODULE ${CMAKE_SOURCE_DIR}/bench/swapcount.cpp)
target_compile_options(bench_swapcount PRIVATE ${FS_WARNINGS})
target_link_libraries(bench_swapcount PRIVATE ${CMAKE_DL_LIBS})
add_executable(bench_floor ${CMAKE_SOURCE_DIR}/bench/floor.cpp)
target_compile_options(bench_floor PRIVATE ${FS_WARNINGS})
target_link_libraries(bench_floor PRIVATE PkgConfig::FS_BENCH_GTK X11::X11 X11::Xrandr OpenGL::GL OpenGL::GLX)
add_executable(bench_session ${CMAKE_SOURCE_DIR}/bench/session.cpp)
target_compile_options(bench_session PRIVATE ${FS_WARNINGS})
target_compile_definitions(bench_session PRIVATE
    FS_BENCH_FLOOR="$<TARGET_FILE:bench_floor>"
    FS_BENCH_SWAPCOUNT="$<TARGET_FILE:bench_swapcount>"
    FS_BENCH_GAME="$<TARGET_FILE:floodspire>"
    FS_BENCH_GAME_FOLDER="$<TARGET_FILE_DIR:floodspire>")
add_dependencies(bench_session bench_floor bench_swapcount floodspire floodspire_resources)
endif()
if(TARGET fs_app)
    add_executable(bench_pictures ${CMAKE_SOURCE_DIR}/bench/pictures.cpp)
    target_compile_options(bench_pictures PRIVATE ${FS_WARNINGS})
    target_include_directories(bench_pictures PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(bench_pictures PRIVATE fs_app)
endif()
