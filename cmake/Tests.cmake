enable_testing()
if(CMAKE_CROSSCOMPILING AND WIN32)
    # Debian's GoogleTest libraries are for Linux: cross builds compile its sources.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

file(GLOB ONDEL_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/support/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/kit/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/editor/*.cpp
    ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)

# The console host's own logic that stands apart from any plug-in.
add_executable(OndelTests ${ONDEL_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tools/host/AudioComparison.cpp)
set_target_properties(OndelTests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
ondel_use_shared_code(OndelTests)
target_link_libraries(OndelTests PRIVATE ondel_warnings GTest::gtest)
target_compile_definitions(OndelTests PRIVATE
    ONDEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
    ONDEL_FUZZ_CORPUS_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz/corpus")

# GUI tests need a display: run everything under Xvfb when it is there.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
    set(ONDEL_TEST_LAUNCHER ${XVFB_RUN} -a)
endif()
# A launcher hides the target from ctest, which would otherwise add the emulator itself.
if(CMAKE_CROSSCOMPILING)
    list(APPEND ONDEL_TEST_LAUNCHER ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

add_test(NAME unit COMMAND ${ONDEL_TEST_LAUNCHER} $<TARGET_FILE:OndelTests>)
set_tests_properties(unit PROPERTIES TIMEOUT 900)

# The real-time proof is an executable of its own: it replaces the global
# operator new and delete to count what the audio thread allocates.
add_executable(OndelRealtimeTests ${CMAKE_SOURCE_DIR}/tests/realtime/AllocationTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/ProcessorHarness.cpp)
set_target_properties(OndelRealtimeTests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
ondel_use_shared_code(OndelRealtimeTests)
target_link_libraries(OndelRealtimeTests PRIVATE ondel_warnings)

add_test(NAME realtime COMMAND OndelRealtimeTests)
set_tests_properties(realtime PROPERTIES TIMEOUT 300)

# Tests that start and shut down the framework themselves, as a plug-in host does,
# need a process that holds no framework lifetime of its own.
add_executable(OndelRestartTests ${CMAKE_SOURCE_DIR}/tests/kit/restart/FontsRestartTest.cpp)
set_target_properties(OndelRestartTests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
ondel_use_shared_code(OndelRestartTests)
target_link_libraries(OndelRestartTests PRIVATE ondel_warnings GTest::gtest_main)

add_test(NAME restart COMMAND ${ONDEL_TEST_LAUNCHER} $<TARGET_FILE:OndelRestartTests>)
set_tests_properties(restart PROPERTIES TIMEOUT 120)

if(ONDEL_BUILD_PLUGIN AND EXISTS ${CMAKE_SOURCE_DIR}/cmake/HostTests.cmake)
    include(cmake/HostTests.cmake)
endif()

# Under Wine every test runs in the build's own Wine prefix.
if(CMAKE_CROSSCOMPILING AND WIN32)
    get_property(ondel_tests DIRECTORY PROPERTY TESTS)
    set_tests_properties(${ondel_tests} PROPERTIES ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine")
endif()
