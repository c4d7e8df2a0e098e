#pragma once

#include "MeasuredEffect.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dorvane
{

// An LV2 plug-in to measure: its URI, the Debian package that brings it, and the control
// values that differ from the plug-in's own defaults, by port symbol.
struct Lv2PeerSpec
{
    std::string label;
    std::string uri;
    std::string package;
    std::vector<std::pair<std::string, float>> controls;
};

// Hosts LV2 plug-ins through lilv for the peer comparison. Built without lilv, it loads
// nothing and says why.
class Lv2Host
{
public:
    Lv2Host();
    ~Lv2Host();

    // The plug-in, instantiated and activated for stereo blocks of up to maximumBlockSize
    // frames; or nullptr with `whyNot` saying what is missing or cannot be hosted.
    std::unique_ptr<MeasuredEffect> load (const Lv2PeerSpec& spec, double sampleRate,
                                          int maximumBlockSize, std::string& whyNot);

    struct World;

private:
    std::shared_ptr<World> world;
};

} // namespace Dorvane
