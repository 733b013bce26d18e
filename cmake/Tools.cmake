# Draws the two knob-body pictures into resources/images. Run by hand after a
# change to the drawing (OndelKnobBodyGenerator <folder>); the build embeds the
# committed pictures and neither builds nor runs the generator by default.
juce_add_console_app(OndelKnobBodyGenerator PRODUCT_NAME "OndelKnobBodyGenerator")
target_sources(OndelKnobBodyGenerator PRIVATE
    ${CMAKE_SOURCE_DIR}/tools/knob-body/KnobBodyGenerator.cpp)
set_target_properties(OndelKnobBodyGenerator PROPERTIES
    EXCLUDE_FROM_ALL TRUE
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(OndelKnobBodyGenerator PRIVATE
    ondel_juce_config
    ondel_codecs
    ondel_warnings
    juce::juce_graphics
    juce::juce_recommended_config_flags)

# Draws the editor's backdrop photograph into resources/images. Run by hand
# (OndelBackdropGenerator <folder>); the build embeds the committed JPEG.
juce_add_console_app(OndelBackdropGenerator PRODUCT_NAME "OndelBackdropGenerator")
target_sources(OndelBackdropGenerator PRIVATE
    ${CMAKE_SOURCE_DIR}/tools/backdrop/BackdropGenerator.cpp)
set_target_properties(OndelBackdropGenerator PROPERTIES
    EXCLUDE_FROM_ALL TRUE
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(OndelBackdropGenerator PRIVATE
    ondel_juce_config
    ondel_codecs
    ondel_warnings
    juce::juce_graphics
    juce::juce_recommended_config_flags)

# The console host: loads the built bundle through the framework's own VST3
# hosting, as a DAW would, and plays it.
if(NOT ONDEL_BUILD_PLUGIN)
    return()
endif()

juce_add_console_app(OndelHost PRODUCT_NAME "OndelHost")
file(GLOB ONDEL_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
target_sources(OndelHost PRIVATE ${ONDEL_HOST_SOURCES})
set_target_properties(OndelHost PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_compile_definitions(OndelHost PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0)
target_link_libraries(OndelHost PRIVATE
    ondel_juce_config
    ondel_codecs
    ondel_warnings
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_audio_utils
    juce::juce_recommended_config_flags)

# The two-editors command clicks into the plug-in's window as a user does,
# through the X server's XTest extension.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(OndelXTest REQUIRED IMPORTED_TARGET xtst x11)
    target_link_libraries(OndelHost PRIVATE PkgConfig::OndelXTest)
endif()
