# Lets a non-plug-in target (tests, benchmarks, fuzzers) use the shared code and
# its compiled framework modules without compiling the modules again.
function(ondel_use_shared_code target)
    target_link_libraries(${target} PRIVATE Ondel)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Ondel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Ondel,COMPILE_DEFINITIONS>)
endfunction()
