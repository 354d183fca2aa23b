# Helpers shared by every folder's CMakeLists.txt.

# orvane_headers(target)
# Include folders follow the link lines. Code names a header by its path from the source root
# ("platform/kernel/NamedMutex.h"), but no target has the source root on its include path:
# the headers of each folder are linked into a tree of their own, build/include/<folder>/, and
# that tree is the public include folder of the folder's libraries. A target thus finds the
# headers of its own folder and of the libraries it links, and nothing else, so an include of a
# higher layer (or of a library not linked) fails to compile. Subfolders are trees of their own.
function(orvane_headers target)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" root ${folder})
    set(root ${CMAKE_BINARY_DIR}/include/${root})
    get_property(done GLOBAL PROPERTY ORVANE_HEADERS_${folder})
    if(NOT done)
        set_property(GLOBAL PROPERTY ORVANE_HEADERS_${folder} TRUE)
        file(REMOVE_RECURSE ${root})
        file(MAKE_DIRECTORY ${root}/${folder})
        file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        foreach(header ${headers})
            get_filename_component(name ${header} NAME)
            file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
        endforeach()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# orvane_add_test(NAME name [THREADS] SOURCES ... LIBS ... [DEPENDS ...])
# One GoogleTest executable, registered with CTest as one test (case by case in the
# ThreadSanitizer build), run with the offscreen Qt platform. tests/support knows the fixture folder and the program folder of the build.
# THREADS marks the tests of code that runs threads: the ThreadSanitizer build (ORVANE_TSAN)
# defines only those. DEPENDS names what the tests start (the simulator, a peer process).
function(orvane_add_test)
    cmake_parse_arguments(T "THREADS" "NAME" "SOURCES;LIBS;DEPENDS" ${ARGN})
    if(ORVANE_TSAN)
        if(NOT T_THREADS)
            return()
        endif()
        add_dependencies(orvane_tsan ${T_NAME})
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(T_DEPENDS)
        add_dependencies(${T_NAME} ${T_DEPENDS})
    endif()
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ORVANE_TSAN)
        # The threaded code's cases each in a process of their own, as the program meets them:
        # no case inherits the process-wide endpoint, threads or windows another case left.
        gtest_discover_tests(${T_NAME}
            DISCOVERY_TIMEOUT 60
            PROPERTIES
                TIMEOUT 120
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        return()
    endif()
    # One process runs all the cases of an executable: under AddressSanitizer starting a process
    # costs more than most cases do. A single case: <executable> --gtest_filter=Suite.Case.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT 600
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# orvane_add_fuzz(NAME name SOURCES ... LIBS ...)
# A libFuzzer target. The normal build links it with the replay driver, and CTest replays its
# seed corpus (fuzz/corpus/<name>/). scripts/fuzz builds it with clang's libFuzzer instead.
function(orvane_add_fuzz)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${F_NAME} ${F_SOURCES})
    target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    if(ORVANE_LIBFUZZER)
        target_compile_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(fuzz_${F_NAME} PRIVATE orvane_fuzz_replay)
    endif()
    set_target_properties(fuzz_${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(ORVANE_TESTS AND NOT ORVANE_LIBFUZZER AND NOT ORVANE_TSAN)
        add_test(NAME fuzz_replay.${F_NAME}
                 COMMAND fuzz_${F_NAME} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
        set_tests_properties(fuzz_replay.${F_NAME} PROPERTIES TIMEOUT 300
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp")
    endif()
endfunction()

include(GoogleTest)

# orvane_automoc_where_needed()
# Qt's meta-object compiler runs for the targets whose sources (or the header beside each
# source) declare a Q_OBJECT, Q_GADGET or Q_NAMESPACE, and for no other: its step and the
# compile unit it adds cost every target about a second, and few targets have such classes.
# Called once, after every target is defined.
function(orvane_automoc_where_needed)
    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(automoc ${target} AUTOMOC)
            if(NOT automoc)
                continue()
            endif()
            get_target_property(sources ${target} SOURCES)
            get_target_property(source_dir ${target} SOURCE_DIR)
            set(needed FALSE)
            foreach(source ${sources})
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
                cmake_path(REPLACE_EXTENSION source .h OUTPUT_VARIABLE header)
                foreach(file ${source} ${header})
                    if(EXISTS ${file})
                        file(STRINGS ${file} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE"
                             LIMIT_COUNT 1)
                        if(declares)
                            set(needed TRUE)
                            break()
                        endif()
                    endif()
                endforeach()
                if(needed)
                    break()
                endif()
            endforeach()
            if(NOT needed)
                set_target_properties(${target} PROPERTIES AUTOMOC OFF)
            endif()
        endforeach()
    endwhile()
endfunction()
