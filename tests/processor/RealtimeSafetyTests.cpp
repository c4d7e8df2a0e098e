#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <new>
#include <pthread.h>
#include <thread>

// This program replaces the C and C++ allocation functions and the pthread locking functions
// with counting versions, so a block processed with counting switched on shows every heap
// allocation and every lock it took, wherever in the code it happened.
namespace
{
// The flag is per thread, so work that other threads do during a measurement stays out of the
// totals. By the same rule, work that a measured block hands to another thread is not seen.
thread_local bool counting = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void noteLock() noexcept
{
    if (counting)
        ++locks;
}

// RTLD_NEXT searches the libraries after this program in the lookup order, so it finds the real
// function. A plain lookup by name could return the replacement itself, which would then call
// itself without end.
template <typename Fn>
Fn nextSymbol (const char* name)
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
// The allocation functions use the C library's own entry points instead of nextSymbol, because
// dlsym may itself allocate and would then re-enter the function being looked up.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// One call counts once, even if the block is resized in place.
void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    noteAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}

// Counted before the pointer is looked at, so freeing null counts too.
void free (void* p)
{
    noteAllocation();
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    noteLock();
    // The lookup runs on the first call only, and the result is kept for later ones.
    static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    return real (m);
}

// Noted before the attempt, so a try that fails to get the mutex still counts.
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    noteLock();
    static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    return real (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    noteLock();
    static const auto real = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    return real (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteLock();
    static const auto real = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    return real (l);
}
}

// Goes straight to __libc_malloc, not to the malloc above, so one new counts once instead of
// twice. A size of zero becomes 1 because operator new has to return a usable, non-null pointer.
void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The array forms only forward, which keeps their count at one.
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size > 0 ? size : 1);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = __libc_memalign ((size_t) alignment, size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// Every other delete ends up here, the aligned ones included, because __libc_free also accepts
// blocks from __libc_memalign.
void operator delete (void* p) noexcept
{
    noteAllocation();
    __libc_free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }

namespace juce
{
// JUCE's own dispatch step (Linux), to deliver what the audio thread posted.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Dorvane::Testing
{
namespace
{
struct Counts
{
    int allocations = 0;
    int locks = 0;
};

// The std::function is built by the caller before counting starts, so any storage it needs is not
// charged to the work. The counters start from zero on each call, so measurements can't be nested.
Counts countWhile (const std::function<void()>& work)
{
    allocations = 0;
    locks = 0;
    counting = true;
    work();
    counting = false;
    return { allocations.load(), locks.load() };
}

TEST (ProcessorRealtime, CountersSeeAllocationsAndLocks)
{
    const auto counts = countWhile ([]
    {
        auto* text = new juce::String ("allocated");
        juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        delete text;
    });
    // The new and the delete give 2, and heap storage for the text itself adds to that, hence a
    // lower bound and not an exact number.
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.locks, 1);
}

TEST (ProcessorRealtime, BlocksAllocateNothingAndTakeNoLock)
{
    struct Setting
    {
        const char* name;
        Values changes;
        int numChannels;
    };

    const Setting settings[] {
        { "defaults", {}, 2 },
        { "mono defaults", {}, 1 },
        { "Pro Matrix, S&H, Sinc, 4x drive, feedback",
          { { "mode", 1.0f }, { "mod_shape", 5.0f }, { "interpolation", 2.0f }, { "oversampling", 2.0f },
            { "bbd_drive", 12.0f }, { "bbd_model", 2.0f }, { "feedback", -70.0f } }, 2 },
        { "automatic oversampling with drive", { { "oversampling", 3.0f }, { "bbd_drive", 3.0f } }, 2 },
        { "delta", { { "delta", 1.0f } }, 2 },
        { "bypass", { { "bypass", 1.0f } }, 2 },
        { "everything moved", sessionSetting(), 2 },
    };

    for (const auto& s : settings)
    {
        OmbravaAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto buffer = noise (s.numChannels, 512, 7);
        juce::MidiBuffer midi;

        setAll (p, s.changes);
        const auto counts = countWhile ([&]
        {
            for (int b = 0; b < 20; ++b)
                p.processBlock (buffer, midi);
        });

        EXPECT_EQ (counts.allocations, 0) << s.name;
        EXPECT_EQ (counts.locks, 0) << s.name;
    }
}

// What the audio thread of a host does with the editor open: host changes to every
// parameter (applied as JUCE's VST3 layer and the CLAP layer apply them, through the
// parameter with listener notification), then blocks. The blocks must stay clean; the
// notification's own cost is JUCE's: each attachment that hears a change from a thread other
// than the message thread posts one message, unless one is already on its way.
TEST (ProcessorRealtime, WithTheEditorOpenBlocksStayCleanWhileHostChangesArrive)
{
    OmbravaAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto buffer = noise (2, 512, 7);
    juce::MidiBuffer midi;
    const auto& parameters = p.getParameters();

    const auto onAudioThread = [] (const std::function<void()>& work)
    {
        Counts counts;
        std::thread audio ([&] { counts = countWhile (work); });
        audio.join();
        return counts;
    };
    const auto hostChangesTo = [&] (float normalised)
    {
        return [&parameters, normalised]
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (normalised);
        };
    };
    const auto deliverMessages = []
    {
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
    };

    onAudioThread (hostChangesTo (0.2f)); // one-time work off the count
    const auto withoutEditor = onAudioThread (hostChangesTo (0.3f));

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    deliverMessages();
    onAudioThread (hostChangesTo (0.7f));
    deliverMessages();

    const auto firstAfterDelivery = onAudioThread (hostChangesTo (0.6f));
    const auto whilePending = onAudioThread (hostChangesTo (0.4f));
    deliverMessages();

    const auto blocks = onAudioThread ([&]
    {
        for (int b = 0; b < 20; ++b)
            p.processBlock (buffer, midi);
    });

    const auto blocksAfterChanges = onAudioThread ([&]
    {
        for (int b = 0; b < 20; ++b)
        {
            parameters[b % parameters.size()]->setValueNotifyingHost ((float) (b % 3) * 0.4f);
            p.processBlock (buffer, midi);
        }
    });
    deliverMessages();
    p.editorBeingDeleted (editor.get()); // as every format's wrapper does
    editor.reset();

    const auto numParameters = parameters.size();
    std::printf ("host changes of all %d parameters on the audio thread:\n"
                 "  without editor:           %d allocations, %d locks\n"
                 "  editor open, first change: %d allocations, %d locks\n"
                 "  editor open, message pending: %d allocations, %d locks\n"
                 "20 blocks with the editor open: %d allocations, %d locks\n"
                 "20 blocks, one host change before each: %d allocations, %d locks\n",
                 numParameters, withoutEditor.allocations, withoutEditor.locks,
                 firstAfterDelivery.allocations, firstAfterDelivery.locks,
                 whilePending.allocations, whilePending.locks, blocks.allocations, blocks.locks,
                 blocksAfterChanges.allocations, blocksAfterChanges.locks);

    EXPECT_EQ (blocks.allocations, 0);
    EXPECT_EQ (blocks.locks, 0);

    // JUCE's share per bound parameter: its attachment checks for the message thread under
    // an uncontended mutex, and posts a message (the queue's lock, taken twice around a
    // one-byte write, and now and then a growth of the queue's array) unless one is already
    // on its way. Nothing of the project's own code runs there.
    EXPECT_EQ (whilePending.allocations, withoutEditor.allocations);
    EXPECT_LE (whilePending.locks - withoutEditor.locks, numParameters);
    EXPECT_LE (firstAfterDelivery.allocations - withoutEditor.allocations, numParameters);
    EXPECT_LE (firstAfterDelivery.locks - withoutEditor.locks, 3 * numParameters);
}
} // namespace
} // namespace Dorvane::Testing
