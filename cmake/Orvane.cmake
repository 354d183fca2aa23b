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

# orvane_moc(target)
# Qt's meta-object compiler for a target whose sources or headers declare a Q_OBJECT, Q_GADGET
# or Q_NAMESPACE. It runs for these targets only (CMAKE_AUTOMOC is off): its step and the
# compile unit it adds cost every target about a second, and few targets have such classes. A
# target without it that declares one fails to link (no vtable, no staticMetaObject): add the
# call beside the target's orvane_headers.
function(orvane_moc target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# orvane_library_part(name [MOC] LIBRARY library SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A module of one of the build's shared libraries (platform/CMakeLists.txt). Targets link the
# module by its name, an interface library: its headers (orvane_headers), its PUBLIC
# dependencies and the shared library that holds its code, so that a process has one copy of
# each module however many of its binaries use it. The sources compile once, in the object
# library <name>_objects that the shared library is made of. A target with the property
# ORVANE_SELF_CONTAINED gets the module's code as a static archive (<name>_static) instead:
# the root-owned copies of the fax printer's backend and renderer load nothing from the
# program folder. MOC: the sources need Qt's meta-object compiler (orvane_moc).
function(orvane_library_part name)
    cmake_parse_arguments(P "MOC" "LIBRARY" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${name} INTERFACE)
    orvane_headers(${name})
    set(self_contained $<BOOL:$<TARGET_PROPERTY:ORVANE_SELF_CONTAINED>>)
    set(in_library $<STREQUAL:$<TARGET_PROPERTY:ORVANE_LIBRARY>,${P_LIBRARY}>)
    target_link_libraries(${name} INTERFACE ${P_PUBLIC}
        $<IF:${self_contained},${name}_static,$<$<NOT:${in_library}>:${P_LIBRARY}>>)
    add_library(${name}_objects OBJECT ${P_SOURCES})
    target_link_libraries(${name}_objects PRIVATE ${name} ${P_PRIVATE})
    if(P_MOC)
        orvane_moc(${name}_objects)
    endif()
    add_library(${name}_static STATIC EXCLUDE_FROM_ALL)
    target_link_libraries(${name}_static PRIVATE ${name}_objects)
    set_target_properties(${name}_objects ${name}_static PROPERTIES ORVANE_LIBRARY ${P_LIBRARY})
    target_link_libraries(${P_LIBRARY} PRIVATE ${name}_objects)
endfunction()

# orvane_add_test(NAME name [THREADS] [MOC] SOURCES ... LIBS ... [DEPENDS ...] [DEFINITIONS ...])
# One CTest test of GoogleTest cases, run with the offscreen Qt platform. tests/support knows the
# fixture folder and the program folder of the build.
# The tests of one folder are linked into one executable, tests/tests_<folder> (most tests have
# one to three sources, and every compile unit reads Qt's and GoogleTest's headers again); each
# test runs it on the cases of its own sources (--gtest_filter on their suites), in a process of
# its own, as before. A suite therefore belongs to one test of its folder.
# MOC: the sources declare a Q_OBJECT (orvane_moc).
# THREADS marks the tests of code that runs threads: the ThreadSanitizer build (ORVANE_TSAN)
# defines only those. DEPENDS names what the tests start (the simulator, a peer process);
# DEFINITIONS are compile definitions the sources need (the executable gets them all).
function(orvane_add_test)
    cmake_parse_arguments(T "THREADS;MOC" "NAME" "SOURCES;LIBS;DEPENDS;DEFINITIONS" ${ARGN})
    if(ORVANE_TSAN AND NOT T_THREADS)
        return()
    endif()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" target "tests_${folder}")
    get_directory_property(targets ORVANE_TEST_EXECUTABLES)
    if(NOT targets)
        cmake_language(DEFER CALL orvane_link_folder_tests)
    endif()
    if(NOT target IN_LIST targets)
        set_property(DIRECTORY APPEND PROPERTY ORVANE_TEST_EXECUTABLES ${target})
    endif()
    set_property(DIRECTORY APPEND PROPERTY ORVANE_TESTS_OF_${target} ${T_NAME})
    if(T_MOC)
        set_property(DIRECTORY PROPERTY ORVANE_MOC_${target} TRUE)
    endif()
    foreach(key SOURCES LIBS DEPENDS DEFINITIONS)
        set_property(DIRECTORY PROPERTY ORVANE_TEST_${key}_${T_NAME} "${T_${key}}")
    endforeach()
endfunction()

# Called at the end of a folder that defined tests: its executables and one CTest test each
# (in the ThreadSanitizer build, one CTest test for each case).
function(orvane_link_folder_tests)
    get_directory_property(targets ORVANE_TEST_EXECUTABLES)
    foreach(target ${targets})
        orvane_link_tests(${target})
    endforeach()
endfunction()

function(orvane_link_tests target)
    add_executable(${target})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    get_directory_property(moc ORVANE_MOC_${target})
    if(moc)
        orvane_moc(${target})
    endif()
    if(ORVANE_TSAN)
        add_dependencies(orvane_tsan ${target})
    endif()
    get_directory_property(tests ORVANE_TESTS_OF_${target})
    foreach(test ${tests})
        foreach(key SOURCES LIBS DEPENDS DEFINITIONS)
            get_directory_property(${key} ORVANE_TEST_${key}_${test})
        endforeach()
        target_sources(${target} PRIVATE ${SOURCES})
        target_link_libraries(${target} PRIVATE ${LIBS})
        target_compile_definitions(${target} PRIVATE ${DEFINITIONS})
        if(DEPENDS)
            add_dependencies(${target} ${DEPENDS})
        endif()
        # The suites the test's sources define, and the filter that selects their cases
        # (typed and parameterized cases carry a prefix or a suffix on the suite's name).
        set(filter "")
        foreach(source ${SOURCES})
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            file(READ ${source} text)
            string(REGEX MATCHALL "\n[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z0-9_]+"
                   found "\n${text}")
            foreach(match ${found})
                string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${match}")
                get_property(owner DIRECTORY PROPERTY ORVANE_SUITE_${suite})
                if(owner AND NOT owner STREQUAL test)
                    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: the suite ${suite} is in both "
                                        "${owner} and ${test}; a suite belongs to one test of a folder")
                endif()
                if(NOT owner)
                    set_property(DIRECTORY PROPERTY ORVANE_SUITE_${suite} ${test})
                    string(APPEND filter ":${suite}.*:${suite}/*:*/${suite}.*:*/${suite}/*")
                endif()
            endforeach()
        endforeach()
        if(NOT filter)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no GoogleTest suite found in the "
                                "sources of ${test}")
        endif()
        if(NOT ORVANE_TSAN)
            # One process runs all the cases of a test: under AddressSanitizer starting a process
            # costs more than most cases do. A single case: tests_<folder> --gtest_filter=Suite.Case.
            string(SUBSTRING "${filter}" 1 -1 filter)
            add_test(NAME ${test} COMMAND ${target} --gtest_filter=${filter})
            set_tests_properties(${test} PROPERTIES
                TIMEOUT 600
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endif()
    endforeach()
    if(ORVANE_TSAN)
        # The threaded code's cases each in a process of their own, as the program meets them:
        # no case inherits the process-wide endpoint, threads or windows another case left.
        gtest_discover_tests(${target}
            DISCOVERY_TIMEOUT 60
            PROPERTIES
                TIMEOUT 120
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# orvane_add_fuzz(NAME name SOURCES ... LIBS ...)
# A libFuzzer target. scripts/fuzz builds it with clang's libFuzzer (build-fuzz/fuzz/fuzz_<name>).
# The normal build links every target into one replay program instead, build/fuzz/fuzz_replay
# (fuzz_replay <name> <files or folders>), and CTest replays each target's seed corpus
# (fuzz/corpus/<name>/) through it.
function(orvane_add_fuzz)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(ORVANE_LIBFUZZER)
        add_executable(fuzz_${F_NAME} ${F_SOURCES})
        target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
        target_compile_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
        set_target_properties(fuzz_${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        return()
    endif()
    if(NOT TARGET fuzz_replay)
        add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay/ReplayMain.cpp)
        set_source_files_properties(${CMAKE_SOURCE_DIR}/fuzz/replay/ReplayMain.cpp
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        set_target_properties(fuzz_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        target_link_libraries(fuzz_replay PRIVATE orvane_fuzz_memory)
        cmake_language(DEFER CALL orvane_write_fuzz_registry)
    endif()
    # Each target's entry point gets a name of its own: the sources are compiled through a
    # wrapper that renames it.
    foreach(source ${F_SOURCES})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        cmake_path(GET source STEM stem)
        set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/replay/${F_NAME}_${stem}.cpp)
        file(CONFIGURE OUTPUT ${wrapper} CONTENT
             "#define LLVMFuzzerTestOneInput OrvaneFuzz_${F_NAME}\n#include \"${source}\"\n#undef LLVMFuzzerTestOneInput\n"
             @ONLY)
        target_sources(fuzz_replay PRIVATE ${wrapper})
    endforeach()
    target_link_libraries(fuzz_replay PRIVATE ${F_LIBS})
    set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZ_TARGETS ${F_NAME})
    if(ORVANE_TESTS AND NOT ORVANE_TSAN)
        add_test(NAME fuzz_replay.${F_NAME}
                 COMMAND fuzz_replay ${F_NAME} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
        set_tests_properties(fuzz_replay.${F_NAME} PROPERTIES TIMEOUT 300
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp")
    endif()
endfunction()

# The replay program's table of targets, written once every target is known.
function(orvane_write_fuzz_registry)
    get_property(names GLOBAL PROPERTY ORVANE_FUZZ_TARGETS)
    set(declarations "")
    set(entries "")
    foreach(name ${names})
        string(APPEND declarations "extern \"C\" int OrvaneFuzz_${name}(const uint8_t *, size_t);\n")
        string(APPEND entries "    {\"${name}\", OrvaneFuzz_${name}},\n")
    endforeach()
    set(registry ${CMAKE_CURRENT_BINARY_DIR}/replay/FuzzTargets.cpp)
    file(CONFIGURE OUTPUT ${registry} CONTENT
         "#include \"FuzzTargets.h\"\n\n${declarations}\nconst FuzzTarget kFuzzTargets[] = {\n${entries}};\nconst size_t kFuzzTargetCount = sizeof kFuzzTargets / sizeof kFuzzTargets[0];\n"
         @ONLY)
    target_sources(fuzz_replay PRIVATE ${registry})
    target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/replay)
endfunction()

include(GoogleTest)
