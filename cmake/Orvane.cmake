# Helpers shared by every folder's CMakeLists.txt.

# orvane_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest case by case, run with the offscreen Qt
# platform. tests/support knows the fixture folder and the program folder of the build.
function(orvane_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT 120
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
    if(ORVANE_TESTS AND NOT ORVANE_LIBFUZZER)
        add_test(NAME fuzz_replay.${F_NAME}
                 COMMAND fuzz_${F_NAME} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
        set_tests_properties(fuzz_replay.${F_NAME} PROPERTIES TIMEOUT 300
                             ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

include(GoogleTest)
