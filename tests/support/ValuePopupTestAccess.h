/*
 * Lets the tests read a value popup's countdown and font and call its private font-fitting and
 * number-formatting methods; each function forwards to one member and adds no logic.
 */
#pragma once

#include "ValuePopup.h"

// The tests' one way into the value popup's own state.
struct ValuePopup::TestAccess
{
    static int popupCountdown (const ValuePopup& p)                               { return p.popupCountdown; }
    static const juce::Font& popupFont (const ValuePopup& p)                      { return p.popupFont; }
    static juce::Font fitPopupFont (const ValuePopup& p, const juce::String& text) { return p.fitPopupFont (text); }
    static juce::String formatNumber (double value)                               { return ValuePopup::formatNumber (value); }
};

using ValuePopupAccess = ValuePopup::TestAccess;
