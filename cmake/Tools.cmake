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
