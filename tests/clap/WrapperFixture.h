/*
 * Keeps a CLAP wrapper, the host structures and the counters and lists in one fixture, which
 * GoogleTest builds anew for each test, so no count carries over.
 */
#pragma once

// A wrapper instance created directly inside the test program, with a minimal host.

#include "ClapJuceWrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

class WrapperFixture : public ::testing::Test
{
protected:
    WrapperFixture();

    juce::AudioProcessorParameter& parameter (const char* id) const;
    clap_id idOf (const char* id) const { return Dorvane::ClapJuceWrapper::clapIdFor (parameter (id)); }

    int flushRequests = 0;
    int callbackRequests = 0;
    int restartRequests = 0;
    int dirtyMarks = 0;
    std::vector<std::thread::id> dirtyMarkThreads;
    std::vector<clap_param_rescan_flags> rescans;
    clap_host_t host {};
    clap_host_params_t hostParams {};
    clap_host_state_t hostState {};
    // Declared last, so it is destroyed first, while the host structures and counters above still
    // exist.
    std::unique_ptr<Dorvane::ClapJuceWrapper> wrapper;
};
