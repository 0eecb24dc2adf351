// JUCE installs its X error handler only in standalone applications; a plug-in relies on its host's. This
// test program has neither, and on a bare virtual X server without a window manager the window-manager
// atoms JUCE asks about do not exist, so Xlib's default handler would end the program at the first
// BadAtom. The handler here lets those pass, as a host's or JUCE's own would, and reports anything else.
#include "XServer.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int reportXError (Display*, XErrorEvent* event)
{
    if (event->error_code != BadAtom)
        std::fprintf (stderr, "X error %d (request %d)\n", static_cast<int> (event->error_code),
                      static_cast<int> (event->request_code));
    return 0;
}

const bool handlerInstalled = []
{
    XSetErrorHandler (reportXError);
    return true;
}();

Display* ownConnection ()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

namespace quillbeat::testing
{
void warpPointerTo (int screenX, int screenY)
{
    if (auto* display = ownConnection ())
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenX, screenY);
        // Processed by the server before JUCE next asks where the pointer is.
        XSync (display, False);
    }
}
} // namespace quillbeat::testing
