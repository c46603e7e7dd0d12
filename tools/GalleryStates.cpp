/*
 * Builds the list of widget-state pictures, each a name, a size and a drawing function that runs
 * later against a given Graphics and TemplateLookAndFeel. Each drawing function creates a
 * throwaway JUCE widget on the stack, puts it into one state (enabled, toggled, coloured, selected
 * item and so on), and draws it. It draws either by painting the whole component or by calling the
 * look and feel's own drawing method, which can show hover and press states without any mouse. The
 * factories in the anonymous namespace capture their arguments by value, so each Picture is still
 * valid after the factory returns. all() combines factory output with a few one-off lambdas for
 * combinations the factories do not cover.
 */
#include "tools/GalleryStates.h"

#include "look/TitleColourWindow.h"
#include "windows/GlassWindowButton.h"

#include <memory>

namespace gallerystates
{
namespace
{
// Draws c and its children at the current origin of g, with lnf attached only for this one paint
// pass.
void paint(juce::Component& c, juce::Graphics& g, TemplateLookAndFeel& lnf)
{
    c.setLookAndFeel(&lnf);
    c.paintEntireComponent(g, true);
    // Detaching before c goes out of scope leaves the widget holding no pointer to lnf once the
    // picture is drawn.
    c.setLookAndFeel(nullptr);
}

Picture textButton(const juce::String& state, bool over, bool down, bool enabled, bool toggled)
{
    // The [=] capture copies state and the four flags into the lambda, so the picture can be drawn
    // long after this call.
    return {"text-button-" + state, 80, 26,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::TextButton b(state);
                b.setLookAndFeel(&lnf);
                b.setSize(80, 26);
                b.setEnabled(enabled);
                b.setToggleState(toggled, juce::dontSendNotification);
                // Picks the colour the way a button would for its toggle state, then draws
                // background and text directly so that over and down need no real mouse.
                const auto colour = b.findColour(toggled ? juce::TextButton::buttonOnColourId
                                                         : juce::TextButton::buttonColourId);
                lnf.drawButtonBackground(g, b, colour, over, down);
                lnf.drawButtonText(g, b, over, down);
                b.setLookAndFeel(nullptr);
            }};
}

Picture tickBox(const juce::String& state, bool ticked, bool enabled, bool over, bool down)
{
    return {"tick-box-" + state, 40, 40,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::ToggleButton t("tick");
                t.setLookAndFeel(&lnf);
                // The tick box is drawn as a 32 x 32 square inset 4 px on each side of the 40 x 40
                // picture.
                lnf.drawTickBox(g, t, 4.0f, 4.0f, 32.0f, 32.0f, ticked, enabled, over, down);
                t.setLookAndFeel(nullptr);
            }};
}

Picture comboBox(const juce::String& state, bool enabled, bool coloured)
{
    return {"combo-box-" + state, 200, 24,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::ComboBox box;
                box.addItem("(Disconnected)", 1);
                box.addItem("Midi Through Port-0", 2);
                // Selecting id 2 makes the closed box show "Midi Through Port-0" as its text.
                box.setSelectedId(2, juce::dontSendNotification);
                box.setEnabled(enabled);
                if (coloured)
                    box.setColour(juce::ComboBox::buttonColourId, juce::Colour(0xFFBBBBFF));
                box.setSize(200, 24);
                paint(box, g, lnf);
            }};
}

Picture popup(const juce::String& name, bool ofComboBox, const juce::StringArray& items, int highlighted)
{
    const int rowH = 22;
    const int w = 200;
    // Each row is 22 px, plus 2 px of border above and below; for example, three items give 22 * 3
    // + 4 = 70 px.
    const int h = rowH * items.size() + 4;
    return {name, w, h,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::ComboBox box;
                auto options = juce::PopupMenu::Options();
                // Only the combo-box variant names the box as the menu's target; the plain popup
                // menu draws with default options.
                if (ofComboBox)
                    options = options.withTargetComponent(&box);
                lnf.drawPopupMenuBackgroundWithOptions(g, w, h, options);
                for (int i = 0; i < items.size(); ++i)
                {
                    juce::PopupMenu::Item item(items[i]);
                    item.itemID = i + 1;
                    // The second row is always ticked, whatever row is highlighted, so one picture
                    // can show both marks at once.
                    item.isTicked = i == 1;
                    lnf.drawPopupMenuItemWithOptions(g, {2, 2 + i * rowH, w - 4, rowH}, i == highlighted,
                                                     item, options);
                }
            }};
}

Picture progressBar(double value)
{
    // The percentage is truncated toward zero: 0.5 gives "50%" and the name "progress-bar-50", and
    // 1.0 gives "100%".
    const auto text = juce::String((int)(value * 100)) + "%";
    return {"progress-bar-" + juce::String((int)(value * 100)), 300, 20,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                // juce::ProgressBar keeps a reference to the double it is given, so it gets a
                // local that lives as long as the bar; the value actually drawn is passed straight
                // to drawProgressBar.
                double shown = value;
                juce::ProgressBar bar(shown);
                bar.setLookAndFeel(&lnf);
                bar.setSize(300, 20);
                lnf.drawProgressBar(g, bar, 300, 20, value, text);
                bar.setLookAndFeel(nullptr);
            }};
}

Picture scrollbar(const juce::String& name, bool vertical, int w, int h, int thumbStart, int thumbSize)
{
    return {name, w, h,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::ScrollBar bar(vertical);
                bar.setLookAndFeel(&lnf);
                // thumbStart and thumbSize are pixel positions along the bar; a size of 0, as in
                // the no-thumb state, draws a track with no thumb. The last two flags mean not
                // hovered and not dragged.
                lnf.drawScrollbar(g, bar, 0, 0, w, h, vertical, thumbStart, thumbSize, false, false);
                bar.setLookAndFeel(nullptr);
            }};
}

Picture scrollbarButton(int direction, bool down)
{
    // direction indexes this array, so it must be 0 to 3; scrollbarButton(1, true), for example,
    // is named "scrollbar-button-right-pressed".
    const char* names[] = {"up", "right", "down", "left"};
    return {juce::String("scrollbar-button-") + names[direction] + (down ? "-pressed" : ""), 16, 16,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::ScrollBar bar(true);
                bar.setLookAndFeel(&lnf);
                // The button is drawn as belonging to a vertical bar and not hovered; only down
                // changes between the pressed and resting pictures.
                lnf.drawScrollbarButton(g, bar, 16, 16, direction, true, false, down);
                bar.setLookAndFeel(nullptr);
            }};
}

Picture slider(const juce::String& name, juce::Slider::SliderStyle style, int w, int h, double value,
               bool enabled)
{
    return {name, w, h,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::Slider s(style, juce::Slider::NoTextBox);
                // A range of 0 to 1 makes value the fraction of the track where the thumb sits, so
                // 0.3 puts it at three tenths.
                s.setRange(0.0, 1.0);
                s.setValue(value);
                s.setEnabled(enabled);
                s.setSize(w, h);
                paint(s, g, lnf);
            }};
}

Picture editor(const juce::String& state, bool outline, bool readOnly, bool enabled)
{
    // Spaces in the state become dashes only in the name: "default colours" names
    // "text-editor-default-colours" but the editor shows the text with its space.
    return {"text-editor-" + state.replaceCharacter(' ', '-'), 210, 24,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::TextEditor e;
                e.setLookAndFeel(&lnf);
                e.setSize(210, 24);
                e.setText(state);
                e.setReadOnly(readOnly);
                e.setEnabled(enabled);
                if (outline)
                    e.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF808080));
                paint(e, g, lnf);
            }};
}

Picture menuBar(bool enabled)
{
    return {juce::String("menu-bar-") + (enabled ? "enabled" : "disabled"), 200, 24,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                juce::MenuBarComponent bar;
                bar.setLookAndFeel(&lnf);
                bar.setEnabled(enabled);
                // Only the bar's background is drawn, with no menu names and the mouse not over
                // it; enabled changes just the widget's state handed to the look and feel.
                lnf.drawMenuBarBackground(g, 200, 24, false, bar);
                bar.setLookAndFeel(nullptr);
            }};
}

Picture cornerResizer(int size)
{
    return {"corner-resizer-" + juce::String(size), size, size,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            { lnf.drawCornerResizer(g, size, size, false, false); }};
}

Picture titleBar(const juce::String& state, bool buttonsOnLeft, bool maximiseToggled)
{
    return {"title-bar-" + state, 440, 40,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                // A fixed long title and fixed colours keep every title-bar picture identical from
                // run to run.
                TitleColourWindow window("Davirodir - Zodeduri firmware 1.2 rev 3", juce::Colour(0xFFEFF2F3),
                                         juce::Colour(0xFF3273A1), juce::DocumentWindow::allButtons, false);
                window.setLookAndFeel(&lnf);
                // Without the native title bar, the look and feel draws the bar and its buttons,
                // which is what the picture records.
                window.setUsingNativeTitleBar(false);
                window.setTitleBarHeight(24);
                window.setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, buttonsOnLeft);
                window.setSize(440, 40);
                // The maximise button may not exist, so the toggled state is set only when it
                // does.
                if (auto* maximise = window.getMaximiseButton())
                    maximise->setToggleState(maximiseToggled, juce::dontSendNotification);
                window.paintEntireComponent(g, true);
                window.setLookAndFeel(nullptr);
            }};
}

Picture glassButton(int type, const juce::String& state, bool over, bool down, bool enabled, bool toggled)
{
    // Any type other than close or minimise is named "maximise".
    const juce::String kind = type == juce::DocumentWindow::closeButton      ? "close"
                              : type == juce::DocumentWindow::minimiseButton ? "minimise"
                                                                             : "maximise";
    return {"glass-button-" + kind + "-" + state, 34, 40,
            [=](juce::Graphics& g, TemplateLookAndFeel& lnf)
            {
                // The button comes from the look and feel, so the picture shows what a real window
                // would get; unique_ptr deletes it when the lambda returns.
                std::unique_ptr<juce::Button> b(lnf.createDocumentWindowButton(type));
                auto* glass = dynamic_cast<GlassWindowButton*>(b.get());
                if (glass == nullptr)
                    return; // an empty picture: its golden test fails
                glass->setSize(34, 40);
                glass->setEnabled(enabled);
                glass->setToggleState(toggled, juce::dontSendNotification);
                // paintButton is called directly with the over and down flags, so hover and press
                // appear without any mouse events.
                glass->paintButton(g, over, down);
            }};
}
} // namespace

std::vector<Picture> all()
{
    // The initialiser list mixes factory calls with inline lambdas for single states that need
    // more than one widget or extra settings.
    std::vector<Picture> pictures = {
        textButton("normal", false, false, true, false),
        textButton("over", true, false, true, false),
        textButton("down", true, true, true, false),
        textButton("disabled", false, false, false, false),
        textButton("toggled", false, false, true, true),
        {"text-button-joined-pair", 160, 26,
         [](juce::Graphics& g, TemplateLookAndFeel& lnf)
         {
             juce::TextButton left("joined"), right("right");
             // Each half reports the edge it shares, so the look and feel can draw the pair as one
             // joined shape; the right half also gets its own colour.
             left.setConnectedEdges(juce::Button::ConnectedOnRight);
             right.setConnectedEdges(juce::Button::ConnectedOnLeft);
             right.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF7FC97F));
             left.setBounds(0, 0, 80, 26);
             right.setBounds(80, 0, 80, 26);
             paint(left, g, lnf);
             // paint draws at the current origin whatever the bounds say, so the right button is
             // moved 80 px across by the origin; the saved state puts the origin back when the
             // lambda ends.
             juce::Graphics::ScopedSaveState state(g);
             g.setOrigin(80, 0);
             paint(right, g, lnf);
         }},
        {"text-button-green", 100, 30,
         [](juce::Graphics& g, TemplateLookAndFeel& lnf)
         {
             juce::TextButton green("update");
             green.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
             green.setSize(100, 30);
             paint(green, g, lnf);
         }},

        tickBox("off", false, true, false, false),
        tickBox("on", true, true, false, false),
        tickBox("on-over", true, true, true, false),
        tickBox("on-down", true, true, true, true),
        tickBox("off-disabled", false, false, false, false),
        tickBox("on-disabled", true, false, false, false),
        {"toggle-button", 160, 24,
         [](juce::Graphics& g, TemplateLookAndFeel& lnf)
         {
             juce::ToggleButton real("A toggle button");
             real.setToggleState(true, juce::dontSendNotification);
             real.setSize(160, 24);
             paint(real, g, lnf);
         }},

        comboBox("enabled", true, false),
        comboBox("disabled", false, false),
        comboBox("button-colour", true, true),
        popup("combo-box-list", true, {"(Disconnected)", "Midi Through Port-0", "USB MIDI Interface"}, 1),
        popup("popup-menu", false, {"Open...", "Save", "Quit"}, 0),

        progressBar(0.0),
        progressBar(0.5),
        progressBar(1.0),

        scrollbar("scrollbar-vertical-15", true, 15, 150, 30, 50),
        scrollbar("scrollbar-vertical-16", true, 16, 150, 30, 50),
        scrollbar("scrollbar-vertical-no-thumb", true, 16, 150, 0, 0),
        scrollbar("scrollbar-horizontal", false, 200, 16, 60, 70),

        scrollbarButton(0, false),
        scrollbarButton(0, true),
        scrollbarButton(1, false),
        scrollbarButton(1, true),
        scrollbarButton(2, false),
        scrollbarButton(2, true),
        scrollbarButton(3, false),
        scrollbarButton(3, true),

        slider("slider-horizontal", juce::Slider::LinearHorizontal, 200, 30, 0.3, true),
        slider("slider-horizontal-disabled", juce::Slider::LinearHorizontal, 200, 30, 0.7, false),
        slider("slider-bar", juce::Slider::LinearBar, 200, 24, 0.6, true),
        slider("slider-bar-disabled", juce::Slider::LinearBar, 200, 24, 0.6, false),
        slider("slider-vertical", juce::Slider::LinearVertical, 30, 180, 0.4, true),
        {"slider-inc-dec-buttons", 160, 24,
         [](juce::Graphics& g, TemplateLookAndFeel& lnf)
         {
             juce::Slider s(juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
             s.setLookAndFeel(&lnf);
             // The text box takes 60 of the 160 px on the left, and the remaining width holds the
             // increment and decrement buttons; a step of 1 keeps the value on whole numbers.
             s.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 60, 24);
             s.setRange(0.0, 10.0, 1.0);
             s.setValue(3.0);
             s.setSize(160, 24);
             paint(s, g, lnf);
         }},

        editor("default colours", false, false, true),
        editor("outline colour set", true, false, true),
        editor("read-only", false, true, true),
        editor("disabled", false, false, false),

        menuBar(true),
        menuBar(false),
        cornerResizer(20),
        cornerResizer(40),

        titleBar("buttons-right", false, false),
        titleBar("buttons-left", true, false),
        titleBar("maximise-toggled", false, true),
        {"title-bar-framework-window", 440, 30,
         [](juce::Graphics& g, TemplateLookAndFeel& lnf)
         {
             // A plain juce::DocumentWindow with only a close button, drawn beside the
             // TitleColourWindow pictures for comparison.
             juce::DocumentWindow other("A framework window", juce::Colour(0xFFDDDDDD),
                                        juce::DocumentWindow::closeButton, false);
             other.setLookAndFeel(&lnf);
             other.setTitleBarHeight(24);
             other.setSize(440, 30);
             other.paintEntireComponent(g, true);
             other.setLookAndFeel(nullptr);
         }},
    };

    // Four states for each of the three window-button types give twelve pictures; one toggled
    // maximise follows, since only that button has a toggled look.
    for (auto type : {juce::DocumentWindow::closeButton, juce::DocumentWindow::minimiseButton,
                      juce::DocumentWindow::maximiseButton})
    {
        pictures.push_back(glassButton(type, "rest", false, false, true, false));
        pictures.push_back(glassButton(type, "over", true, false, true, false));
        pictures.push_back(glassButton(type, "down", true, true, true, false));
        pictures.push_back(glassButton(type, "disabled", false, false, false, false));
    }
    pictures.push_back(
        glassButton(juce::DocumentWindow::maximiseButton, "toggled", false, false, true, true));
    return pictures;
}
} // namespace gallerystates
