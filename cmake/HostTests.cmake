# Tests that load the built bundle through the framework's VST3 hosting, as a
# DAW does, by way of the console host OndelHost.
if(NOT TARGET Ondel_VST3 OR NOT TARGET OndelHost)
    return()
endif()

set(ONDEL_HOST_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Ondel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
if(WIN32)
    # The framework's Windows hosting loads the path it is given as the DLL itself.
    string(APPEND ONDEL_HOST_BUNDLE "/Contents/x86_64-win/$<TARGET_PROPERTY:Ondel,JUCE_PRODUCT_NAME>.vst3")
endif()
set(ONDEL_HOST_EXPECTED_INFO "${CMAKE_SOURCE_DIR}/tests/host/expected-info.txt")
set(ONDEL_HOST_WORK_DIR "${CMAKE_BINARY_DIR}/host-tests")
# The tempo in the name is where the plug-in takes the loop's tempo from.
set(ONDEL_HOST_LOOP "${ONDEL_HOST_WORK_DIR}/gondrel-demo-loop_120bpm.wav")

add_test(NAME host.check
    COMMAND OndelHost check "${ONDEL_HOST_BUNDLE}" "${ONDEL_HOST_EXPECTED_INFO}")

add_test(NAME host.loop
    COMMAND OndelHost loop --out "${ONDEL_HOST_LOOP}")
set_tests_properties(host.loop PROPERTIES FIXTURES_SETUP OndelHostLoop)

add_test(NAME host.check.sample
    COMMAND OndelHost check "${ONDEL_HOST_BUNDLE}" "${ONDEL_HOST_EXPECTED_INFO}"
            --sample "${ONDEL_HOST_LOOP}")

add_test(NAME host.render
    COMMAND OndelHost render "${ONDEL_HOST_BUNDLE}"
            --sample "${ONDEL_HOST_LOOP}"
            --set "Slices=16" --set "Cutoff=8000" --set "Delay Mix=0.2" --set "Gain=-3"
            --bpm 120 --rate 48000 --block 256
            --out "${ONDEL_HOST_WORK_DIR}/render.wav"
            --require-audio)

add_test(NAME host.roundtrip
    COMMAND OndelHost roundtrip "${ONDEL_HOST_BUNDLE}" --sample "${ONDEL_HOST_LOOP}")

# Blocks longer than the host announced.
add_test(NAME host.blocks
    COMMAND OndelHost blocks "${ONDEL_HOST_BUNDLE}" --sample "${ONDEL_HOST_LOOP}")

# What the MIDI lets go of while the host bypasses the plug-in.
add_test(NAME host.bypass
    COMMAND OndelHost bypass "${ONDEL_HOST_BUNDLE}")

# A project saved while its sample file is away keeps it.
add_test(NAME host.away
    COMMAND OndelHost away "${ONDEL_HOST_BUNDLE}" --sample "${ONDEL_HOST_LOOP}")

add_test(NAME host.formats
    COMMAND OndelHost formats "${ONDEL_HOST_BUNDLE}" --dir "${ONDEL_HOST_WORK_DIR}/formats")

# The editor opened, shown, hidden and closed through the hosting while the
# plug-in plays in real time, twice; its figures are not judged here.
# (XVFB_RUN and the launcher come from Tests.cmake, which includes this file.)
if(NOT WIN32 AND XVFB_RUN)
    add_test(NAME host.editor
        COMMAND ${ONDEL_TEST_LAUNCHER} $<TARGET_FILE:OndelHost> editor-cost "${ONDEL_HOST_BUNDLE}" --seconds 0.5 --rounds 2
                --screenshot "${ONDEL_HOST_WORK_DIR}/hosted-editor.png")
    set_tests_properties(host.editor PROPERTIES LABELS host TIMEOUT 300)

    # Two instances' editors open side by side (on a screen wide enough for
    # both); once either closes, a click in the other must still reach it.
    foreach(closing first second)
        add_test(NAME host.two-editors.close-${closing}
            COMMAND ${ONDEL_TEST_LAUNCHER} -s "-screen 0 2048x1024x24"
                    $<TARGET_FILE:OndelHost> two-editors "${ONDEL_HOST_BUNDLE}" --close ${closing})
        set_tests_properties(host.two-editors.close-${closing} PROPERTIES LABELS host TIMEOUT 300)
    endforeach()
endif()

set(ONDEL_HOST_SAMPLE_TEST_NAMES host.check.sample host.render host.roundtrip host.blocks host.bypass host.away host.formats)
set_tests_properties(host.check.sample host.render host.roundtrip host.blocks host.away
    PROPERTIES FIXTURES_REQUIRED OndelHostLoop)

set_tests_properties(host.check host.loop ${ONDEL_HOST_SAMPLE_TEST_NAMES}
    PROPERTIES LABELS host TIMEOUT 300)
