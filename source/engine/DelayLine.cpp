/*
 * Sizes and silences the doubled ring; prepare has to run before the first write, since size
 * starts at zero.
 */
#include "DelayLine.h"

#include <algorithm>
#include <cmath>

namespace Dorvane
{

int DelayLine::sizeForSampleRate (double sampleRate) noexcept
{
    // At 48 kHz: 2880 + 16 = 2896 slots.
    return std::max ((int) std::ceil (0.06 * sampleRate), 48) + 16;
}

void DelayLine::prepare (double sampleRate)
{
    size = sizeForSampleRate (sampleRate);
    buffer.assign ((std::size_t) (2 * size), 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace Dorvane
