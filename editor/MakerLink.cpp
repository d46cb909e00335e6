/*
 * The launcher defaults to the system browser through juce::URL, and open forwards the address
 * only when a launcher is set.
 */
#include "MakerLink.h"

const char* const MakerLink::makerUrl = "https://korvalis.example";

MakerLink::MakerLink()
    : launcher ([] (const juce::String& address) { juce::URL (address).launchInDefaultBrowser(); })
{
}

void MakerLink::open (const juce::String& address) const
{
    if (launcher)
        launcher (address);
}

void MakerLink::setLauncher (Launcher newLauncher)
{
    launcher = std::move (newLauncher);
}
