#pragma once

// The maker's web page. The build gives it once (the plug-in's company website), so the VST3
// factory, the CLAP descriptor, the editor's word-mark link and its About box all name the same
// address.
#ifndef JucePlugin_ManufacturerWebsite
 #error "JucePlugin_ManufacturerWebsite must be defined by the build"
#endif

namespace Dorvane
{

inline constexpr const char* vendorWebAddress = JucePlugin_ManufacturerWebsite;

} // namespace Dorvane
