/*
 * Implements Lv2Host for builds without lilv: load ignores the request, puts the reason in whyNot
 * and returns nullptr.
 */
#include "Lv2Host.h"

namespace Dorvane
{

struct Lv2Host::World {};

Lv2Host::Lv2Host() = default;
Lv2Host::~Lv2Host() = default;

std::unique_ptr<MeasuredEffect> Lv2Host::load (const Lv2PeerSpec&, double, int, std::string& whyNot)
{
    whyNot = "this build hosts no LV2 plug-ins: lilv was not found when it was configured "
             "(install liblilv-dev, then configure and build again)";
    return nullptr;
}

} // namespace Dorvane
