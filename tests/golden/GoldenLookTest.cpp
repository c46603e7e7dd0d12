// Every widget state of the look gallery (tools/GalleryStates.h), each
// compared with its reference picture under tests/golden/look/.
#include "FocusedOnDesktop.h"
#include "GoldenImage.h"
#include "TestSupport.h"
#include "look/TemplateLookAndFeel.h"
#include "tools/GalleryStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

void expectFocusedPicture(const juce::String& name, juce::Component& c, TemplateLookAndFeel& lnf)
{
    c.setLookAndFeel(&lnf);
    testsupport::FocusedOnDesktop desktop(c);
    ASSERT_TRUE(desktop.hasFocus()) << name
                                    << ": the display gives no keyboard focus, so the focused "
                                       "state cannot be drawn";
    EXPECT_TRUE(GoldenImage::matches("look/" + name, GoldenImage::snapshot(c)));
    c.setLookAndFeel(nullptr);
}
/** The look and feel as the app installs it: the default for every component. */
class DefaultLook
{
public:
    DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel(&lnf); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    TemplateLookAndFeel lnf;
};
} // namespace

TEST(GoldenLook, EveryGalleryWidgetStateMatchesItsReference)
{
    ASSERT_TRUE(GoldenImage::fontsMatchTheReferences());
    DefaultLook look;
    auto& lnf = look.lnf;

    for (const auto& picture : gallerystates::all())
    {
        SCOPED_TRACE(picture.name.toStdString());
        const auto image = GoldenImage::render(picture.width, picture.height,
                                               [&](juce::Graphics& g) { picture.draw(g, lnf); });
        EXPECT_TRUE(GoldenImage::matches("look/" + picture.name, image));
    }
}

// Keyboard focus raises a control's saturation, which only shows on a
// coloured control, and thickens the combo box's and editor's outlines.
TEST(GoldenLook, FocusedWidgetsMatchTheirReferences)
{
    ASSERT_TRUE(GoldenImage::fontsMatchTheReferences());
    DefaultLook look;
    auto& lnf = look.lnf;

    {
        juce::TextButton green("update");
        green.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
        green.setSize(100, 30);
        expectFocusedPicture("text-button-green-focused", green, lnf);
    }
    {
        juce::ComboBox box;
        box.addItem("Midi Through Port-0", 1);
        box.setSelectedId(1, juce::dontSendNotification);
        box.setSize(200, 24);
        expectFocusedPicture("combo-box-focused", box, lnf);
    }
    {
        juce::TextEditor editor;
        editor.setLookAndFeel(&lnf); // the text keeps the colour it was typed in
        editor.setSize(210, 24);
        editor.setText("focused");
        editor.setCaretVisible(false); // it blinks
        expectFocusedPicture("text-editor-focused", editor, lnf);
    }
    {
        juce::Slider s(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        s.setColour(juce::Slider::thumbColourId, juce::Colour(0xFF3273A1));
        s.setRange(0.0, 1.0);
        s.setValue(0.3);
        s.setSize(200, 30);
        expectFocusedPicture("slider-horizontal-focused", s, lnf);
    }
}
