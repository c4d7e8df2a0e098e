#pragma once

#include "engine/ChorusParameters.h"

namespace Dorvane
{

// The settings both benchmark programs time: the defaults, the heaviest combination and
// the uncoloured path.

inline ChorusParameters defaultSetting() { return {}; }

inline ChorusParameters heaviestSetting()
{
    ChorusParameters p;
    p.mode = 1;             // "Pro Matrix"
    p.voiceCount = 3;
    p.bbdModel = 2;         // "Vintage"
    p.bbdDrive = 18.0f;
    p.oversampling = 2;     // "4x"
    p.interpolation = 1;    // "Hermite"
    p.modShape = 0;         // "Sine"
    return p;
}

inline ChorusParameters cleanThreeVoicesSetting()
{
    ChorusParameters p;
    p.bbdModel = 0;         // "Clean"
    p.voiceCount = 3;
    return p;
}

} // namespace Dorvane
