#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** On X11, keeps an input event from waiting in Xlib's queue. JUCE's message
    loop dispatches X events when the display's socket becomes readable; a
    round trip made on the message thread in between (JUCE waits for a paint's
    completion event, or asks where the pointer is) reads whatever the server
    had already sent into Xlib's own queue, and the socket goes quiet. A click
    that arrived in that moment, say just after the pointer came over a button
    that repainted itself, then waits until some later event arrives, and with
    a still pointer that may be never. Whenever the queue holds events, this
    sends the application's first window a message of its own, so that the
    socket wakes JUCE's loop and it takes the whole queue, in order. Does
    nothing on other platforms or without a window. Message thread. */
class XEventQueueWake : private juce::Timer
{
public:
    XEventQueueWake();
    ~XEventQueueWake() override;

    /** How many wakes have been sent (for tests). */
    int getWakesSent() const noexcept { return wakesSent; }

    /** Looks at the queue once, as the timer does, and wakes the loop if
        events wait there. */
    void checkNow();

private:
    void timerCallback() override { checkNow(); }

    int wakesSent = 0;

    JUCE_DECLARE_NON_COPYABLE(XEventQueueWake)
};
