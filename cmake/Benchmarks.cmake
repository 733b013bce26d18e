if(NOT ONDEL_BUILD_BENCHMARKS)
    return()
endif()
find_package(benchmark QUIET)
file(GLOB ONDEL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(NOT benchmark_FOUND OR NOT ONDEL_BENCH_SOURCES)
    return()
endif()

# Built with everything else, never run by the tests. The test fixtures write
# the long audio files the loader benchmarks read.
add_executable(OndelBench ${ONDEL_BENCH_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/ProcessorHarness.cpp)
set_target_properties(OndelBench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
ondel_use_shared_code(OndelBench)
target_link_libraries(OndelBench PRIVATE ondel_warnings benchmark::benchmark)
