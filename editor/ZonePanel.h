#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TessarineAudioProcessor;

// The zone overlay over the display square. It lies over the whole display and receives the mouse;
// the display's frame reads handleSize to keep the points inside the zones' margin.
class ZonePanel  : public juce::Component,
                   public juce::ChangeListener
{
public:
    explicit ZonePanel (TessarineAudioProcessor& p);
    ~ZonePanel() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Side of a corner handle, and width of the margin around the zone square, as a fraction of the
    // panel. Read by the display's render thread every frame.
    float handleSize = 1.0f;

private:
    TessarineAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZonePanel)
};
