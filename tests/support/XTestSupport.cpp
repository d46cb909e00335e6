// Kept apart from every JUCE header: Xlib's macros clash with JUCE's names.
#include "XTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

bool XTestSupport::readWindow (unsigned long window, int width, int height, std::vector<uint32_t>& pixels)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XSync (display, False);
    XImage* image = XGetImage (display, (Window) window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    bool ok = image != nullptr;

    if (ok)
    {
        pixels.resize ((size_t) (width * height));

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(size_t) (y * width + x)] = (uint32_t) (XGetPixel (image, x, y) & 0xffffff);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return ok;
}
