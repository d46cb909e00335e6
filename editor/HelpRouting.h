#pragma once

#include <juce_core/juce_core.h>

class InfoPanel;

// Which help the overlay shows as the mouse moves and the help toggle changes. The overlay itself
// stays hidden while it holds no text, so these never show an empty box.
namespace HelpRouting
{
    // The name of the help toggle, whose own help shows when it is switched on.
    inline const juce::String helpToggleName { "parHelp" };

    // The mouse entered a named component: with help on, the overlay explains it.
    void controlEntered (InfoPanel& overlay, const juce::String& name, bool helpIsOn);

    // The mouse left a component: the overlay hides until the next one is entered.
    void controlLeft (InfoPanel& overlay);

    // The help toggle changed: on shows its own help at once, off hides the overlay.
    void helpToggled (InfoPanel& overlay, bool helpIsOn);
}
