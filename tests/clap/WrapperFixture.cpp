/*
 * Sets up a minimal CLAP host inside the fixture and runs the wrapper class against it directly,
 * without loading a module. The callbacks are lambdas without captures, so they convert to C
 * function pointers and reach the fixture through host_data. They count or record requests for the
 * tests to inspect.
 */
#include "WrapperFixture.h"

#include <cstring>

WrapperFixture::WrapperFixture()
{
    hostParams.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags)
    {
        static_cast<WrapperFixture*> (h->host_data)->rescans.push_back (flags);
    };
    hostState.mark_dirty = [] (const clap_host_t* h)
    {
        auto& self = *static_cast<WrapperFixture*> (h->host_data);
        ++self.dirtyMarks;
        // Keeps the calling thread along with the count, so a test can tell where a mark came
        // from.
        self.dirtyMarkThreads.push_back (std::this_thread::get_id());
    };
    hostParams.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    hostParams.request_flush = [] (const clap_host_t* h) { ++static_cast<WrapperFixture*> (h->host_data)->flushRequests; };

    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "wrapper test";
    host.vendor = "";
    host.url = "";
    host.version = "1";
    // The explicit return type is needed because the branches return pointers to different types.
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        auto& self = *static_cast<WrapperFixture*> (h->host_data);
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)  return &self.hostParams;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)   return &self.hostState;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t* h) { ++static_cast<WrapperFixture*> (h->host_data)->restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { ++static_cast<WrapperFixture*> (h->host_data)->callbackRequests; };

    // Built last, because the wrapper may call the host as soon as it has it, and the callback
    // table must be complete by then.
    wrapper = std::make_unique<Dorvane::ClapJuceWrapper> (host);
    EXPECT_TRUE (wrapper->hasProcessor());
    EXPECT_TRUE (wrapper->init());
}

juce::AudioProcessorParameter& WrapperFixture::parameter (const char* id) const
{
    // Parameters without an ID are passed over. A misspelt ID ends in an exception that names it.
    for (auto* p : wrapper->getProcessor().getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (withId->getParameterID() == id)
                return *p;

    throw std::runtime_error (std::string ("no parameter ") + id);
}

