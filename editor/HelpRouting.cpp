#include "HelpRouting.h"
#include "InfoPanel.h"

void HelpRouting::controlEntered (InfoPanel& overlay, const juce::String& name, bool helpIsOn)
{
    if (! helpIsOn)
        return;

    // A name without a help text keeps the previous text, which shows again.
    overlay.setHelpText (name);
    overlay.setVisible (true);
}

void HelpRouting::controlLeft (InfoPanel& overlay)
{
    overlay.setVisible (false);
}

void HelpRouting::helpToggled (InfoPanel& overlay, bool helpIsOn)
{
    if (helpIsOn)
        overlay.setHelpText (helpToggleName);

    overlay.setVisible (helpIsOn);
}
