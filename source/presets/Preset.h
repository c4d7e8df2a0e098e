#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Dorvane
{

// One factory preset: a display name and (parameter ID, plain value) pairs in load order.
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

} // namespace Dorvane
