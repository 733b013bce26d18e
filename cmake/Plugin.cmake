# The plug-in: one shared-code target (Ondel) that holds the engine, the kit and
# the editor; the VST3 wrapper, the tests and the benchmarks all link it.
juce_add_plugin(Ondel
    PRODUCT_NAME "Quellmark Gondrel"
    COMPANY_NAME "Quellmark Audio"
    BUNDLE_ID "com.quellmark.gondrel"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Qlmk
    PLUGIN_CODE Ondl
    FORMATS VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Sampler
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB ONDEL_ENGINE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/*.cpp
    ${CMAKE_SOURCE_DIR}/kit/*.cpp
    ${CMAKE_SOURCE_DIR}/kit/layout/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp)
target_sources(Ondel PRIVATE ${ONDEL_ENGINE_SOURCES})
target_include_directories(Ondel PUBLIC ${CMAKE_SOURCE_DIR})

# Embedded fonts and images.
file(GLOB ONDEL_RESOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf
    ${CMAKE_SOURCE_DIR}/resources/images/*.png
    ${CMAKE_SOURCE_DIR}/resources/images/*.jpg)
if(ONDEL_RESOURCES)
    juce_add_binary_data(OndelBinaryData
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${ONDEL_RESOURCES})
    set_target_properties(OndelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(Ondel PRIVATE OndelBinaryData)
endif()

target_compile_definitions(Ondel PUBLIC
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

# The framework modules are private: targets that link Ondel reuse its
# compiled modules and take its include directories and definitions.
target_link_libraries(Ondel
    PUBLIC
        ondel_juce_config
        ondel_codecs
    PRIVATE
        ondel_warnings
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_recommended_config_flags)
