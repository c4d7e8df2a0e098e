#pragma once

namespace Dorvane
{

// Value in [0, 1] of modulation shape `shape` at phase p in [0, 1). For "S&H" (5) this is the
// Pro Matrix square between 0.25 and 0.75; the classic modulator uses its held values instead.
float modulationShape (int shape, float p) noexcept;

} // namespace Dorvane
