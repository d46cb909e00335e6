#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where the maker-logo button leads, and how the address reaches the operating system's browser. The
// way there can be replaced: tests put a recorder in place of a browser.
class MakerLink
{
public:
    using Launcher = std::function<void (const juce::String& address)>;

    MakerLink();

    // Hands the address to the launcher. A failure to open the page is not reported: there is nothing
    // useful the user could do about it.
    void open (const juce::String& address) const;

    // An empty launcher opens nothing.
    void setLauncher (Launcher newLauncher);

    static const char* const makerUrl;

private:
    Launcher launcher;
};
