#pragma once

#include <array>

namespace Dorvane
{

// Every parameter's string ID in host order. Hosts store automation and projects under these,
// so they never change; the saved state is read against this list.
inline constexpr std::array<const char*, 25> parameterIds {
    "mode", "voice_count", "bbd_model", "interpolation", "oversampling", "rate", "depth",
    "spread", "bbd_drive", "color", "feedback", "feedback_enabled", "mod_shape", "mod_phase",
    "mod_offset", "mod_width", "tone_hpf", "tone_lpf", "voice1_level", "voice2_level",
    "voice3_level", "mix", "output_gain", "bypass", "delta"
};

} // namespace Dorvane
