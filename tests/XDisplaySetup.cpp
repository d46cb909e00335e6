// Kept apart from every JUCE header: Xlib's macros clash with JUCE's names.
#include <X11/Xlib.h>

namespace
{
    // A bare X server (as under xvfb-run) lacks atoms that JUCE's windows ask about; outside a
    // JUCEApplication JUCE installs no handler of its own, and Xlib's default one exits the process.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    // Before main, so before JUCE opens its connection to the X server.
    const bool xPrepared = []
    {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
        return true;
    }();
}
