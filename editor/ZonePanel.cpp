#include "editor/ZonePanel.h"
#include "processor/TessarineAudioProcessor.h"

ZonePanel::ZonePanel (TessarineAudioProcessor& p)
    : processor (p)
{
}

ZonePanel::~ZonePanel() = default;

void ZonePanel::resized()
{
    // 16 design pixels of the 712-pixel display square, the same fraction at every editor size.
    handleSize = 16.0f / 712.0f;
}

void ZonePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
