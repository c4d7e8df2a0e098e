// processBlock runs on the audio thread: it must never reach the heap. Every global
// allocation function of this program is replaced by a counting one.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Needs no run-time initialisation, so it already works for allocations made while other
    // globals are being built.
    std::atomic<long> allocations { 0 };

    void* countedAllocation (std::size_t size, std::size_t alignment = 0)
    {
        // Relaxed order is enough, because the number guards no other data.
        allocations.fetch_add (1, std::memory_order_relaxed);
        // A request for zero bytes must still give a usable pointer. malloc(0) may return null,
        // which the throwing forms would take for lack of memory.
        size = size == 0 ? 1 : size;

        // Only alignments beyond what malloc guarantees take this path. aligned_alloc wants a
        // multiple of the alignment, so 100 bytes at 64 become 163 / 64 * 64 = 128.
        if (alignment > alignof (std::max_align_t))
            return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);

        return std::malloc (size);
    }
}

void* operator new (std::size_t size)
{
    if (auto* p = countedAllocation (size))
        return p;
    throw std::bad_alloc();
}

// Forwards to the single-object form, which counts it once and throws on failure.
void* operator new[] (std::size_t size) { return operator new (size); }
// The nothrow forms pass a null result on to the caller instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = countedAllocation (size, (std::size_t) alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return countedAllocation (size, (std::size_t) alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return countedAllocation (size, (std::size_t) alignment); }

// free() releases memory from both malloc and aligned_alloc, so each delete form can share it.
// Frees are not counted: the test below would miss a block that only releases memory.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace Dorvane
{
namespace
{

TEST (Allocation, CountingIsLive)
{
    // Two allocations are expected, one for the vector object and one for its 100 floats. Without
    // this check, the zero below could just mean that the counting operators were not in use.
    const auto before = allocations.load();
    auto* probe = new std::vector<float> (100);
    delete probe;
    EXPECT_GE (allocations.load() - before, 2);
}

TEST (Allocation, ProcessBlockNeverAllocates)
{
    ChorusEngine engine;
    // Preparation may allocate, so it happens before any counting starts.
    engine.prepare (48000.0, 512);
    StereoVisualizerBuffer queue;

    // Entry 0 keeps the defaults. One engine runs all eight in turn, so the switch from one
    // setting to the next is measured as well as steady running.
    std::vector<ChorusParameters> settings (8);
    settings[1].mode = 1; settings[1].bbdModel = 2; settings[1].bbdDrive = 18.0f; settings[1].oversampling = 2;
    settings[2].modShape = 5; settings[2].rate = 40.0f; settings[2].oversampling = 1; settings[2].bbdDrive = 3.0f;
    settings[3].bypass = true;
    settings[4].interpolation = 2; settings[4].bbdModel = 0; settings[4].toneLpf = 5000.0f; settings[4].delta = true;
    settings[5].mode = 1; settings[5].modShape = 2; settings[5].voiceCount = 1; settings[5].oversampling = 0; settings[5].bbdDrive = 9.0f;
    settings[6].modShape = 9; settings[6].feedback = -90.0f; settings[6].mix = 0.0f;
    settings[7].voiceCount = 2; settings[7].toneHpf = 400.0f;

    // The buffers get their memory here, outside the measured span. The empty one has two channels
    // but no samples, to cover the early way out.
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512), wide (3, 512), empty (2, 0);
    float left[512], right[512];

    for (int round = 0; round < 3; ++round)
    {
        // The last round starts from a reset engine, so the first block after a reset is measured
        // too.
        if (round == 2)
            engine.reset();

        for (const auto& p : settings)
        {
            for (auto* b : { &stereo, &mono, &wide })
                TestSignals::fill (*b, 0, 48000.0);

            // Taken after the test signal is written, so only the engine and the reading of the
            // queue lie between the two counts.
            const auto before = allocations.load();
            engine.processBlock (stereo, p, &queue);
            engine.processBlock (mono, p, &queue);
            engine.processBlock (wide, p, nullptr);
            engine.processBlock (empty, p, &queue);
            queue.readStereoSamples (left, right, 512);
            EXPECT_EQ (allocations.load() - before, 0);
        }
    }
}

} // namespace
} // namespace Dorvane
