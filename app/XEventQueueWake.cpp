#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
// JUCE's own switch for its X11 declarations (XWindowSystem, X11Symbols).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "app/XEventQueueWake.h"

namespace
{
// A look every 15 ms: a waiting click is taken within a frame or so.
constexpr int lookIntervalMs = 15;
} // namespace

XEventQueueWake::XEventQueueWake()
{
#if JUCE_LINUX || JUCE_BSD
    startTimer(lookIntervalMs);
#endif
}

XEventQueueWake::~XEventQueueWake()
{
    stopTimer();
}

void XEventQueueWake::checkNow()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer(0) : nullptr;
    if (windowSystem == nullptr || peer == nullptr)
        return;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x->xEventsQueued(display, QueuedAlready) == 0)
        return;

    // A client message JUCE ignores: its only purpose is the bytes on the socket.
    static const Atom wakeAtom = x->xInternAtom(display, "_DAVIRODIR_WAKE", False);
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = (::Window)peer->getNativeHandle();
    wake.xclient.message_type = wakeAtom;
    wake.xclient.format = 32;
    x->xSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush(display);
    ++wakesSent;
#endif
}
