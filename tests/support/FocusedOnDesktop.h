#pragma once

#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Puts a component alone in a window on the desktop and gives it the
    keyboard focus, for drawing its focused state. hasFocus says whether the
    display gave it; a test that needs the focus fails when it did not. */
class FocusedOnDesktop
{
public:
    explicit FocusedOnDesktop(juce::Component& c) : content(c)
    {
        holder.setSize(c.getWidth() + 20, c.getHeight() + 20);
        holder.addAndMakeVisible(c);
        holder.addToDesktop(0);
        holder.setVisible(true);
        holder.toFront(true);
        runMessageLoopUntil([&] { return holder.isShowing(); }, 2000);
        c.setWantsKeyboardFocus(true);
        runMessageLoopUntil(
            [&]
            {
                c.grabKeyboardFocus();
                return c.hasKeyboardFocus(true);
            },
            3000);
    }

    ~FocusedOnDesktop() { holder.removeChildComponent(&content); }

    bool hasFocus() const { return content.hasKeyboardFocus(true); }

private:
    juce::Component& content;
    juce::Component holder;
};
} // namespace testsupport
