#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The processor's saved state: every parameter's normalised value and the editor height, written as a
// StateBlock and restored from one (or from the earlier version's 800-byte block). Runs on whatever thread
// the host calls it from and takes no lock of its own; the restore's parameter changes reach the dispatch
// on that thread, and an open editor is resized on the message thread.
class ProcessorState
{
public:
    ProcessorState (juce::AudioProcessor& processor, std::atomic<int>& uiHeight);

    // Replaces the block's contents with the saved state.
    void save (juce::MemoryBlock& destData) const;

    // A block it cannot use changes nothing.
    void restore (const void* data, int sizeInBytes);

    // The saved state's element: the tag, "uiHeight", then every parameter's normalised value in host order.
    void writeStateXml (juce::XmlElement& xml) const;

private:
    juce::AudioProcessor& processor;
    std::atomic<int>& uiHeight;

    void resizeEditorAfterRestore();
    void resizeEditorToHeight();

    // A restore on another thread leaves the editor's resize to the message thread; pending resizes die
    // with the processor.
    struct EditorResizer  : public juce::AsyncUpdater
    {
        explicit EditorResizer (ProcessorState& s) : state (s) {}
        void handleAsyncUpdate() override   { state.resizeEditorToHeight(); }
        ProcessorState& state;
    };

    EditorResizer editorResizer { *this };

    JUCE_DECLARE_NON_COPYABLE (ProcessorState)
};
