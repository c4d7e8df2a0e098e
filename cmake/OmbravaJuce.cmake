# Settings shared by every JUCE build in the project, so that all of them agree on
# JUCE's configuration (the headers' view of a class must match the compiled module).

set(OMBRAVA_VENDOR_URL "https://www.dorvanestudio.com")
set(OMBRAVA_DESCRIPTION "DORVANE OMBRAVA - Analog-Character Chorus Effect")

add_library(ombrava_juce_config INTERFACE)
target_compile_definitions(ombrava_juce_config INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Project code: JUCE's recommended warnings plus a few more; warnings are errors in CI.
add_library(ombrava_warnings INTERFACE)
target_link_libraries(ombrava_warnings INTERFACE juce::juce_recommended_warning_flags)
if(DEFINED ENV{CI})
    target_compile_options(ombrava_warnings INTERFACE -Werror)
endif()

# JUCE's headers for code that only uses juce_core and juce_audio_basics (the engine),
# without compiling the modules themselves: the final link brings exactly one copy of JUCE.
add_library(ombrava_juce_headers INTERFACE)
target_include_directories(ombrava_juce_headers SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(ombrava_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
target_link_libraries(ombrava_juce_headers INTERFACE ombrava_juce_config)

# juce_core and juce_audio_basics compiled once, for programs that need only the engine
# (its tests and its benchmark).
add_library(ombrava_juce_dsp_base STATIC)
target_link_libraries(ombrava_juce_dsp_base
    PRIVATE juce::juce_core juce::juce_audio_basics
    PUBLIC ombrava_juce_config juce::juce_recommended_config_flags)
target_include_directories(ombrava_juce_dsp_base INTERFACE
    $<TARGET_PROPERTY:ombrava_juce_dsp_base,INCLUDE_DIRECTORIES>)
target_compile_definitions(ombrava_juce_dsp_base INTERFACE
    $<TARGET_PROPERTY:ombrava_juce_dsp_base,COMPILE_DEFINITIONS>)
set_target_properties(ombrava_juce_dsp_base PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# The plug-in shared code: JUCE's modules, the engine and the project's processor,
# presets and editor. Test programs link it through ombrava_core.
function(ombrava_configure_shared_code target)
    target_compile_definitions(${target} PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_core juce::juce_events juce::juce_data_structures
            juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
            juce::juce_audio_basics juce::juce_audio_processors
            juce::juce_audio_devices juce::juce_audio_formats juce::juce_audio_utils
        PUBLIC
            ombrava_engine
            juce::juce_recommended_config_flags)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/source)

    # Test programs and the CLAP module link the shared code as "ombrava_core". They see
    # the same include directories and JUCE definitions as the shared code itself.
    add_library(ombrava_core INTERFACE)
    target_link_libraries(ombrava_core INTERFACE ${target})
    target_include_directories(ombrava_core INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(ombrava_core INTERFACE
        $<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)
endfunction()

# JUCE compiles its modules inside the shared code, so the warning flags cannot go on the
# target as a whole: they are put on the project's own source files in it instead.
function(ombrava_warn_own_sources target)
    get_target_property(sources ${target} SOURCES)
    set(own_sources "${PROJECT_SOURCE_DIR}/source")
    foreach(source IN LISTS sources)
        cmake_path(IS_PREFIX own_sources "${source}" NORMALIZE is_own)
        if(is_own)
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>"
                "$<TARGET_PROPERTY:ombrava_warnings,INTERFACE_COMPILE_OPTIONS>")
        endif()
    endforeach()
endfunction()
