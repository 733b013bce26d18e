# Debian's JUCE is built against the system codecs and image libraries, and does
# not link them for us: every target using juce_audio_formats needs them.
find_package(JUCE CONFIG REQUIRED)
add_library(ondel_codecs INTERFACE)

if(WIN32)
    # Windows: static builds, cross-built from Debian's sources by
    # tools/build-windows.sh; their own packages bring the right link order.
    find_package(FLAC CONFIG REQUIRED)
    find_package(Vorbis CONFIG REQUIRED)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(ZLIB REQUIRED)
    target_link_libraries(ondel_codecs INTERFACE
        FLAC::FLAC Vorbis::vorbisfile Vorbis::vorbisenc Vorbis::vorbis PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(OndelCodecs REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    target_link_libraries(ondel_codecs INTERFACE PkgConfig::OndelCodecs)
endif()

# Framework configuration shared by the plug-in, the tests and the host.
add_library(ondel_juce_config INTERFACE)
target_compile_definitions(ondel_juce_config INTERFACE
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)

# Our own warning level: the framework's recommended flags. GCC 12 reports
# false -Wdangling-pointer positives inside juce_ListenerList.h at -O3.
add_library(ondel_warnings INTERFACE)
target_link_libraries(ondel_warnings INTERFACE juce::juce_recommended_warning_flags)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ondel_warnings INTERFACE -Wno-dangling-pointer)
endif()

if(ONDEL_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
elseif(ONDEL_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g -O1)
    add_link_options(-fsanitize=address,undefined)
endif()
