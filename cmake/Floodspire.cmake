# Shared build settings and the helpers every folder's CMakeLists.txt uses.

set(FS_VERSION ${PROJECT_VERSION})
# The day of this version's release: the metadata's release entry, the manual page and the changelog.
set(FS_RELEASE_DATE 2026-12-16)

# The installed layout below any prefix, where Debian's games policy puts a game: the command in games/,
# the program in lib/games/floodspire/, the data in share/games/floodspire/. The installed files find one
# another through the relative paths below, so an installed tree can be moved or unpacked anywhere.
set(FS_INSTALL_BINDIR games CACHE STRING
    "Folder of the floodspire command below the prefix (games, or bin for a prefix whose bin/ is on PATH)")
set(FS_INSTALL_PROGRAMDIR lib/games/floodspire)
set(FS_INSTALL_DATADIR share/games/floodspire)
set(FS_INSTALL_DOCDIR share/doc/floodspire)
file(RELATIVE_PATH FS_BIN_TO_DATA /prefix/${FS_INSTALL_BINDIR} /prefix/${FS_INSTALL_DATADIR})
file(RELATIVE_PATH FS_BIN_TO_PROGRAM /prefix/${FS_INSTALL_BINDIR} /prefix/${FS_INSTALL_PROGRAMDIR})
file(RELATIVE_PATH FS_PROGRAM_TO_DOC /prefix/${FS_INSTALL_PROGRAMDIR} /prefix/${FS_INSTALL_DOCDIR})

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# The simulation must be bit-exact: never fuse multiplies and adds, whatever the target.
add_compile_options(-ffp-contract=off)

set(FS_WARNINGS -Wall -Wextra -Wpedantic)
if(FS_WERROR)
    list(APPEND FS_WARNINGS -Werror)
endif()

if(FS_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(FS_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(FS_FUZZ)
    # Libraries get coverage instrumentation; fuzz executables add the libFuzzer main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# fs_add_library(NAME folder DEPS libs... [SYSTEM_LIBS libs...])
# Builds every .cpp of src/<folder> into the static library fs_<folder>.
function(fs_add_library)
    cmake_parse_arguments(ARG "" "NAME" "DEPS;SYSTEM_LIBS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(ex ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    if(NOT sources)
        # Nothing written yet: an interface library keeps the dependency arrows in place.
        add_library(fs_${ARG_NAME} INTERFACE)
        target_include_directories(fs_${ARG_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(fs_${ARG_NAME} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
        return()
    endif()
    add_library(fs_${ARG_NAME} STATIC ${sources})
    target_include_directories(fs_${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(fs_${ARG_NAME} PRIVATE ${FS_WARNINGS})
    target_link_libraries(fs_${ARG_NAME} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_LIBS})
endfunction()

# fs_add_test(NAME name SOURCES files... LIBS libs... [LABELS labels...])
# One GoogleTest executable and one CTest entry. Labels: "gl" needs an X display (./test starts Xvfb),
# "tsan" also runs in the ThreadSanitizer build, "e2e" runs the real game.
if(FS_TESTS AND NOT FS_FUZZ)
    find_package(GTest REQUIRED)
endif()
function(fs_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_compile_options(${ARG_NAME} PRIVATE ${FS_WARNINGS})
    target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels unit ${ARG_LABELS})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${labels}"
        ENVIRONMENT "FS_SOURCE_DIR=${CMAKE_SOURCE_DIR};FS_BUILD_DIR=${CMAKE_BINARY_DIR}")
    set_property(GLOBAL APPEND PROPERTY FS_ALL_TESTS ${ARG_NAME})
    if("tsan" IN_LIST ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY FS_TSAN_TESTS ${ARG_NAME})
    endif()
endfunction()

# fs_add_fuzzer(NAME name SOURCES files... LIBS libs...)
# Built only in the FS_FUZZ build; ./test runs each briefly on tests/fuzz/corpus/<name>.
function(fs_add_fuzzer)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_compile_options(${ARG_NAME} PRIVATE ${FS_WARNINGS})
    target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY FS_FUZZERS ${ARG_NAME})
endfunction()

# fs_add_test_folder(LIBS libs... [LABELS labels...])
# Every *Tests.cpp of the calling tests/<folder>/ becomes the test <folder>_<file stem>.
function(fs_add_test_folder)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Tests.cpp)
    foreach(source ${test_sources})
        get_filename_component(stem ${source} NAME_WE)
        fs_add_test(NAME ${folder}_${stem} SOURCES ${source} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endforeach()
endfunction()

# fs_add_screen_test_folder(LIBS libs...)
# For the screens' folders: every *Tests.cpp of tests/<folder>/ becomes the test <folder>_<stem>; the
# *GLTests.cpp ones also get the offscreen GL test context and the generated resource folder, and the
# label "gl" (they need an X display).
function(fs_add_screen_test_folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB gl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*GLTests.cpp)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Tests.cpp)
    if(gl_sources)
        list(REMOVE_ITEM sources ${gl_sources})
    endif()
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        fs_add_test(NAME ${folder}_${stem} SOURCES ${source} LIBS ${ARG_LIBS})
    endforeach()
    find_package(X11 REQUIRED)
    foreach(source ${gl_sources})
        get_filename_component(stem ${source} NAME_WE)
        fs_add_test(NAME ${folder}_${stem} SOURCES ${source} ${CMAKE_SOURCE_DIR}/tests/graphics/GLTestContext.cpp
                    LIBS ${ARG_LIBS} X11::X11 LABELS gl)
        target_include_directories(${folder}_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests/graphics
                                   ${CMAKE_SOURCE_DIR}/tests/resources)
        if(TARGET floodspire_resources)
            add_dependencies(${folder}_${stem} floodspire_resources)
        endif()
    endforeach()
endfunction()
