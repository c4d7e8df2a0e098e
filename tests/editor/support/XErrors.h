#pragma once

namespace Dorvane::Testing
{

// JUCE installs its own X error handlers only in a stand-alone application. In a test
// program Xlib's default handler would end the process on the first harmless error (JUCE
// asks for window-manager properties that a bare X server does not define), so a test that
// puts a window on the display calls this first.
void tolerateXErrors();

} // namespace Dorvane::Testing
