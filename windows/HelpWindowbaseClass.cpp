/*
 * Builds a window titled Help with all title-bar buttons; its close button only hides the window,
 * so it can be shown again.
 */
#include "windows/HelpWindowbaseClass.h"

HelpWindowbaseClass::HelpWindowbaseClass()
    : TitleColourWindow("Help", juce::Colour(windowBackground), juce::Colour(windowTitleBar),
                        juce::DocumentWindow::allButtons, true)
{
}

HelpWindowbaseClass::~HelpWindowbaseClass() = default;

void HelpWindowbaseClass::closeButtonPressed()
{
    setVisible(false);
}
