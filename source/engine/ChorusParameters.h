#pragma once

namespace Dorvane
{

// The engine's per-block input: one field per parameter, in parameter order, each in the
// parameter's own plain unit. The engine converts and clamps where it reads a field.
struct ChorusParameters
{
    int mode = 0;
    int voiceCount = 3;
    int bbdModel = 1;
    int interpolation = 0;
    int oversampling = 3;
    float rate = 0.8f;
    float depth = 35.0f;
    float spread = 100.0f;
    float bbdDrive = 0.0f;
    float color = 50.0f;
    float feedback = 12.0f;
    bool feedbackEnabled = true;
    int modShape = 0;
    float modPhase = 0.0f;
    float modOffset = 0.0f;
    float modWidth = 50.0f;
    float toneHpf = 80.0f;
    float toneLpf = 13500.0f;
    float voice1Level = 0.0f;
    float voice2Level = 0.0f;
    float voice3Level = 0.0f;
    float mix = 50.0f;
    float outputGain = 0.0f;
    bool bypass = false;
    bool delta = false;
};

} // namespace Dorvane
