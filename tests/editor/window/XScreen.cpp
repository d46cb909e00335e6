/*
 * Reads the X server's screen for the window tests and sets Xlib up for threads before JUCE
 * starts. prepareBeforeJuce has to run first, because XInitThreads must be the process's first
 * Xlib call. grab opens and closes its own display connection on every call.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    int ignoreXError (Display*, XErrorEvent*)    { return 0; }
}

void XScreen::prepareBeforeJuce()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

std::vector<std::uint32_t> XScreen::grab (int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return pixels;

    // The root window shows what is on screen, GL child windows included.
    if (auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.resize ((size_t) width * (size_t) height);

        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                pixels[(size_t) (row * width + col)] = 0xff000000u | (std::uint32_t) (XGetPixel (image, col, row) & 0xffffffu);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
