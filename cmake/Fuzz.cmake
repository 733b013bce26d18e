# libFuzzer targets for the two inputs that come from outside: saved states and
# sample files. Clang only, in a build directory of their own:
#   CC=clang-14 CXX=clang++-14 cmake -B build-fuzz -DONDEL_FUZZ=ON ...
#   cmake --build build-fuzz --target OndelStateFuzzer OndelLoaderFuzzer
# The shared code, and the framework modules compiled into it, get the same
# address and undefined-behaviour checks and the fuzzer's coverage.
option(ONDEL_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(NOT ONDEL_FUZZ)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ONDEL_FUZZ needs clang (for example CC=clang-14 CXX=clang++-14)")
endif()

if(ONDEL_SANITIZER)
    message(FATAL_ERROR "ONDEL_FUZZ brings its own sanitizers: leave ONDEL_SANITIZER empty")
endif()

# The -O1 here follows the build type's own flags and wins over them; with a
# Debug build the framework's config flags add -O0 after it.
set(ONDEL_FUZZ_CHECKS -fsanitize=address,undefined -fno-omit-frame-pointer -g -O1)

target_compile_options(Ondel PRIVATE -fsanitize=fuzzer-no-link ${ONDEL_FUZZ_CHECKS})
# Whatever links the instrumented shared code needs the sanitizer runtimes.
target_link_options(Ondel INTERFACE -fsanitize=address,undefined)

# The fuzzers never reach the GUI and device modules: built without checks,
# coverage or optimisation they take a fraction of the build's time.
foreach(module juce_gui_basics juce_gui_extra juce_graphics juce_audio_utils juce_audio_devices)
    get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
    set_source_files_properties(${module_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-O0")
endforeach()

set(ONDEL_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)

function(ondel_add_fuzz_program target)
    add_executable(${target} ${ARGN} ${ONDEL_FUZZ_DIR}/FuzzSupport.cpp)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    ondel_use_shared_code(${target})
    target_link_libraries(${target} PRIVATE ondel_warnings)
    target_compile_options(${target} PRIVATE ${ONDEL_FUZZ_CHECKS})
endfunction()

foreach(name State Loader)
    ondel_add_fuzz_program(Ondel${name}Fuzzer ${ONDEL_FUZZ_DIR}/${name}Fuzzer.cpp)
    target_compile_options(Ondel${name}Fuzzer PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(Ondel${name}Fuzzer PRIVATE
        ONDEL_UBSAN_SUPPRESSIONS="${ONDEL_FUZZ_DIR}/ubsan.supp")
    target_link_options(Ondel${name}Fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()

# Regenerates the committed seeds (not run by the tests):
#   OndelFuzzSeeds tests/fuzz/corpus/state tests/fuzz/corpus/loader
ondel_add_fuzz_program(OndelFuzzSeeds ${ONDEL_FUZZ_DIR}/SeedWriter.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/AudioFixtures.cpp)
