# Test helpers shared by every subsystem's tests.
#
# On the MinGW build every test runs under 32-bit Wine: CTest prefixes the
# command with tools/wine-run.sh (the cross-compiling emulator), and the
# fixture "wineprefix" creates a fresh prefix in the build tree first.

set(KIT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)
endif()

# The environment every test runs in: where the sources and the build are,
# and the Wine prefix.
set(KIT_TEST_ENVIRONMENT
    "KIT_SOURCE_DIR=${CMAKE_SOURCE_DIR};KIT_BINARY_DIR=${CMAKE_BINARY_DIR};WINEPREFIX=${KIT_WINEPREFIX}")

function(kit_find_gtest)
    if(TARGET GTest::gtest_main)
        return()
    endif()
    if(WIN32)
        # Build GoogleTest from the system's source with the cross compiler.
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        # The win32-thread-model compiler's C++ library has no std::mutex:
        # GoogleTest's one class made of it comes from a header of our own.
        target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
        target_compile_options(gtest PUBLIC -include
                               ${CMAKE_SOURCE_DIR}/tests/support/win/gtest_notification.h)
        # GoogleTest 1.11 and later name their own aliases.
        if(NOT TARGET GTest::gtest)
            add_library(GTest::gtest ALIAS gtest)
            add_library(GTest::gtest_main ALIAS gtest_main)
        endif()
    else()
        find_package(GTest REQUIRED)
    endif()
endfunction()

# kit_test(NAME name SOURCES ... [LIBS ...] [LABELS ...] [LOCKS ...] [TIMEOUT s])
# One GoogleTest executable, registered as one CTest test. LOCKS names
# shared resources (the Wine registry, a pcscd port range) that tests must
# not use at the same time.
function(kit_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
    kit_find_gtest()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    kit_test_properties(${T_NAME} WINE TIMEOUT "${T_TIMEOUT}" LABELS ${T_LABELS} LOCKS ${T_LOCKS})
endfunction()

# kit_script_test(NAME name COMMAND command... [LABELS ...] [LOCKS ...]
#                 [TIMEOUT s] [ENVIRONMENT VAR=value...] [WINE])
# Any other test: a script, a compiler run or a test program with other
# arguments, registered with the test environment (plus ENVIRONMENT). WINE:
# it runs a Windows binary, and so needs the Wine prefix. A COMMAND that
# names a target of this build runs it (under Wine on Windows builds);
# generator expressions are expanded, lists in them too.
function(kit_script_test)
    cmake_parse_arguments(T "WINE" "NAME;TIMEOUT" "COMMAND;LABELS;LOCKS;ENVIRONMENT" ${ARGN})
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} COMMAND_EXPAND_LISTS)
    set(wine)
    if(T_WINE)
        set(wine WINE)
    endif()
    kit_test_properties(${T_NAME} ${wine} TIMEOUT "${T_TIMEOUT}" LABELS ${T_LABELS}
                        LOCKS ${T_LOCKS} ENVIRONMENT ${T_ENVIRONMENT})
endfunction()

# What kit_test and kit_script_test set on a test: the environment, the
# timeout (300 s unless given), labels, resource locks, the Wine prefix.
function(kit_test_properties test)
    cmake_parse_arguments(T "WINE" "TIMEOUT" "LABELS;LOCKS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set(environment ${T_ENVIRONMENT} ${KIT_TEST_ENVIRONMENT})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
    if(T_LABELS)
        set_tests_properties(${test} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if(T_LOCKS)
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
    if(T_WINE)
        kit_wine_fixture(${test})
    endif()
endfunction()

# Any test that runs a Windows binary needs the Wine prefix, which one
# setup test (added once, by tests/CMakeLists.txt) creates first.
function(kit_wine_fixture test)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wineprefix)
    endif()
endfunction()

# Tests that make windows or trace with +relay take turns on the prefix's
# desktop: the relay trace reaches the desktop process that such a test
# starts, which then answers so slowly that another program's
# CreateWindowExA gives up (seen as "no window" under parallel ctest).
function(kit_wine_desktop_lock test)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_desktop)
endfunction()

function(kit_wine_prefix_setup)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        add_test(NAME kit_wineprefix_setup
                 COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-prefix.sh ${KIT_WINEPREFIX})
        set_tests_properties(kit_wineprefix_setup PROPERTIES
            FIXTURES_SETUP wineprefix TIMEOUT 600)
    endif()
endfunction()
