// Built only into the sanitised builds (scripts/test-sanitized.sh), into every test program and
// every module or program that the tests load or start; each carries its own copy of JUCE.

#include <juce_core/juce_core.h>

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
// JUCE reports an assertion through its logger (JUCE_LOG_ASSERTIONS). This one ends the
// process on one, with a stack trace, so the test that triggered it fails instead of printing
// a line and going on.
class FailingOnAssertionLogger final : public juce::Logger
{
public:
    FailingOnAssertionLogger() { juce::Logger::setCurrentLogger (this); }
    ~FailingOnAssertionLogger() override { juce::Logger::setCurrentLogger (nullptr); }

private:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.startsWith ("JUCE Assertion failure"))
        {
            __sanitizer_print_stack_trace();
            std::abort();
        }
    }
};

FailingOnAssertionLogger logger;

// JUCE loads these X libraries itself and unloads them at shutdown, while memory that they
// keep for the display is still held by their own globals; once unloaded, the leak checker
// sees that memory as lost from an unknown module. Kept loaded, it stays reachable, and what
// the libraries themselves leave behind is named by library (tests/support/lsan.supp).
[[maybe_unused]] const bool xLibrariesKept = []
{
    for (const auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                              "libXrender.so.1", "libXrandr.so.2", "libXss.so.1" })
        dlopen (name, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);

    return true;
}();
} // namespace
