// Renders the editor into PNG files, one per size, so anyone can look at what users see
// without a host or a display.
//
//   ombrava_screenshot OUTPUT_FOLDER [WIDTHxHEIGHT ...]
//
// Without sizes it renders the smallest, the reference and the largest size. Before each
// render a stereo signal runs through the processor, so the goniometer shows a trace.

#include "editor/PluginEditor.h"
#include "editor/StereoVisualizer.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Size
{
    int width = 0, height = 0;
};

bool parseSize (const juce::String& text, Size& size)
{
    const auto w = text.upToFirstOccurrenceOf ("x", false, true);
    const auto h = text.fromFirstOccurrenceOf ("x", false, true);
    if (! w.containsOnly ("0123456789") || ! h.containsOnly ("0123456789") || w.isEmpty() || h.isEmpty())
        return false;
    size = { w.getIntValue(), h.getIntValue() };
    return size.width > 0 && size.height > 0;
}

Dorvane::StereoVisualizer* findVisualizer (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* visualizer = dynamic_cast<Dorvane::StereoVisualizer*> (child))
            return visualizer;
    return nullptr;
}

// A slowly beating pair of tones, a little wider on the right, through the chorus; the
// visualiser's timer takes each block as it would at 30 Hz.
void playSignal (Dorvane::OmbravaAudioProcessor& processor, Dorvane::StereoVisualizer* visualizer)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    static double phase = 0.0;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = phase / sampleRate;
            buffer.setSample (0, i, (float) (0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            buffer.setSample (1, i, (float) (0.40 * std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * t + 0.7)));
            phase += 1.0;
        }
        processor.processBlock (buffer, midi);
        if (visualizer != nullptr)
            visualizer->timerCallback();
    }
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER [WIDTHxHEIGHT ...]\n", argv[0]);
        return 2;
    }

    std::vector<Size> sizes;
    for (int i = 2; i < argc; ++i)
    {
        Size size;
        if (! parseSize (argv[i], size))
        {
            std::fprintf (stderr, "not a size: %s (expected e.g. 1244x672)\n", argv[i]);
            return 2;
        }
        sizes.push_back (size);
    }
    if (sizes.empty())
        sizes = { { 900, 540 }, { 1244, 672 }, { 2488, 1344 } };

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    int failures = 0;
    {
        Dorvane::OmbravaAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* visualizer = findVisualizer (*editor);

        for (const auto& size : sizes)
        {
            // The editor keeps to its own limits; the file is named after what it took.
            editor->setSize (size.width, size.height);
            playSignal (processor, visualizer);

            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto file = folder.getChildFile ("ombrava-editor-" + juce::String (editor->getWidth())
                                                   + "x" + juce::String (editor->getHeight()) + ".png");
            if (writePng (image, file))
            {
                std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            }
            else
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                ++failures;
            }
        }

        processor.editorBeingDeleted (editor.get()); // what a host's wrapper does before deleting it
        editor.reset();
        processor.releaseResources();
    }
    return failures == 0 ? 0 : 1;
}
