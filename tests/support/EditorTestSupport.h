#pragma once

#include "EditorTestAccess.h"
#include "JuceTestSupport.h"
#include "TessarineAudioProcessor.h"
#include "TessarineAudioProcessorEditor.h"

#include <memory>

// Opening the editor the way hosts do it, and talking to it the way the framework does.
namespace EditorTestSupport
{
    using JuceTestSupport::pump;
    using JuceTestSupport::pumpUntil;

    // The event the framework hands mouseEnter and mouseExit for a component.
    inline juce::MouseEvent eventFor (juce::Component& component)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, {}, now, 0, false };
    }

    // A processor and its editor. The maker link writes the addresses it is asked to open into
    // launchedUrls instead of starting a browser.
    class EditorSession
    {
    public:
        ~EditorSession()    { close(); }

        TessarineAudioProcessorEditor& open()
        {
            editor.reset (dynamic_cast<TessarineAudioProcessorEditor*> (processor.createEditorIfNeeded()));
            jassert (editor != nullptr);
            EditorAccess::setUrlLauncher (*editor, [this] (const juce::String& address) { launchedUrls.add (address); });
            return *editor;
        }

        // As hosts close it: the processor hears of it first.
        void close()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        TessarineAudioProcessor processor;
        std::unique_ptr<TessarineAudioProcessorEditor> editor;
        juce::StringArray launchedUrls;
    };
}
