#include "LfoEngine.h"

namespace Dorvane
{

void LfoEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    phase = 0.0;

    for (auto& value : sampleHold)
        value = 0.5f;

    // A fixed seed makes every preparation replay the same random sequence.
    rng.seed (1337u);
}

void LfoEngine::drawHeldValues() noexcept
{
    for (auto& value : sampleHold)
        value = (float) rng() * 0x1p-32f;
}

} // namespace Dorvane
