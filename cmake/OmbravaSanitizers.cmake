# Sanitised builds of the tests (scripts/test-sanitized.sh): OMBRAVA_SANITIZER=address builds
# everything with AddressSanitizer and UndefinedBehaviorSanitizer, OMBRAVA_SANITIZER=thread with
# ThreadSanitizer. Either way a finding ends the program, and so does a JUCE assertion.

set(OMBRAVA_SANITIZER "" CACHE STRING "Sanitised build: address (with undefined behaviour) or thread")
set_property(CACHE OMBRAVA_SANITIZER PROPERTY STRINGS "" address thread)

if(OMBRAVA_SANITIZER STREQUAL "address")
    set(OMBRAVA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(OMBRAVA_SANITIZER STREQUAL "thread")
    set(OMBRAVA_SANITIZER_FLAGS -fsanitize=thread)
elseif(NOT OMBRAVA_SANITIZER STREQUAL "")
    message(FATAL_ERROR "OMBRAVA_SANITIZER must be empty, address or thread")
endif()

if(OMBRAVA_SANITIZER_FLAGS)
    add_compile_options(${OMBRAVA_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    add_link_options(${OMBRAVA_SANITIZER_FLAGS})
    # Still a Debug build (JUCE's assertions and debug checks), but optimised a little, as the
    # sanitizers recommend: unoptimised, the runs that render seconds of audio take minutes.
    # JUCE's own Debug flags say -O0; this comes after them.
    target_compile_options(juce_recommended_config_flags INTERFACE $<$<CONFIG:Debug>:-O1>)
    # JUCE reports an assertion through its logger, where tests/support/SanitizedBuildSupport.cpp
    # turns it into a failure of the program that hit it.
    add_compile_definitions(JUCE_LOG_ASSERTIONS=1)
    set(OMBRAVA_SANITIZED_BUILD_SUPPORT ${PROJECT_SOURCE_DIR}/tests/support/SanitizedBuildSupport.cpp)
endif()

# Programs and modules that carry their own copy of JUCE each need the failing logger (and the
# X libraries kept loaded for the leak checker).
function(ombrava_add_sanitized_build_support)
    if(OMBRAVA_SANITIZED_BUILD_SUPPORT)
        foreach(target ${ARGN})
            target_sources(${target} PRIVATE ${OMBRAVA_SANITIZED_BUILD_SUPPORT})
        endforeach()
    endif()
endfunction()
