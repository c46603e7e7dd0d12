#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A document window that carries the colour at the top of its title bar next
    to its background colour. JUCE's DocumentWindow has no such property; the
    look and feel's title-bar drawing reads it from here. Both of the updater's
    document windows derive from this class. */
class TitleColourWindow : public juce::DocumentWindow
{
public:
    /** The updater's windows: a pale grey-blue face under a steel-blue title bar. */
    static constexpr juce::uint32 windowBackground = 0xffeff2f3;
    static constexpr juce::uint32 windowTitleBar = 0xff3273a1;

    TitleColourWindow(const juce::String& name, juce::Colour backgroundColour, juce::Colour titleBarColour,
                      int buttonsToShow, bool addToDesktop = true);
    ~TitleColourWindow() override;

    juce::Colour getTitleBarColour() const noexcept { return titleBarColour; }

private:
    const juce::Colour titleBarColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TitleColourWindow)
};
