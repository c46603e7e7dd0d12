/*
 * Gives JUCE widgets a glass style: the constructor loads a palette of ARGB constants into the
 * colour IDs, and the draw overrides mostly read colours back through findColour, so a component's
 * own colour overrides still win. Shading comes from the GlassDrawing helpers (makeBaseColour,
 * paintGlassLozenge, paintGlassSphere, paintShinyShape). A popup menu opened by a combo box is
 * told apart by its target component and drawn with the list's background, font and highlight;
 * other menu items, separators, submenus and slider styles fall back to LookAndFeel_V2. Window
 * title bars, their buttons and the order of those buttons are also laid out here.
 */
#include "look/TemplateLookAndFeel.h"

#include "look/GlassDrawing.h"
#include "look/TitleColourWindow.h"
#include "windows/GlassWindowButton.h"

#include <algorithm>

namespace
{
const juce::Colour black(0xFF000000);
const juce::Colour white(0xFFFFFFFF);

// True only when the menu's target component is a ComboBox. A menu with no target gives nullptr
// from dynamic_cast, so it counts as an ordinary menu.
bool isComboBoxPopup(const juce::PopupMenu::Options& options)
{
    return dynamic_cast<juce::ComboBox*>(options.getTargetComponent()) != nullptr;
}
} // namespace

// The framework's item drawing takes its highlight from the menu colours; a
// combo box's popup shares them only because the palette makes them equal.
static_assert(TemplateLookAndFeel::menuHighlightBackgroundColour ==
              TemplateLookAndFeel::listHighlightBackgroundColour);
static_assert(TemplateLookAndFeel::menuHighlightTextColour == TemplateLookAndFeel::listHighlightTextColour);

// The entries go through setColour, so each widget that asks findColour for one of these IDs gets
// the palette value unless it sets its own.
TemplateLookAndFeel::TemplateLookAndFeel()
{
    struct Entry
    {
        int colourId;
        juce::uint32 argb;
    };

    // The tooltip and bubble components share one background colour.
    const Entry palette[] = {
        {juce::Slider::thumbColourId, accentColour},
        {juce::TextEditor::focusedOutlineColourId, focusOutlineColour},
        {juce::ScrollBar::backgroundColourId, scrollbarBackgroundColour},
        {juce::ScrollBar::thumbColourId, scrollbarThumbColour},
        {juce::PopupMenu::backgroundColourId, menuBackgroundColour},
        {juce::PopupMenu::textColourId, menuTextColour},
        {juce::PopupMenu::highlightedTextColourId, menuHighlightTextColour},
        {juce::PopupMenu::highlightedBackgroundColourId, menuHighlightBackgroundColour},
        {juce::ComboBox::backgroundColourId, comboBackgroundColour},
        {juce::ComboBox::textColourId, comboTextColour},
        {juce::ComboBox::outlineColourId, comboOutlineColour},
        {juce::ComboBox::buttonColourId, comboButtonColour},
        {juce::ListBox::backgroundColourId, listBackgroundColour},
        {juce::ListBox::textColourId, listTextColour},
        {juce::Slider::backgroundColourId, sliderBarColour},
        {juce::Slider::textBoxOutlineColourId, sliderBoxOutlineColour},
        {juce::ProgressBar::backgroundColourId, progressBackgroundColour},
        {juce::ProgressBar::foregroundColourId, progressForegroundColour},
        {juce::TooltipWindow::backgroundColourId, tooltipBackgroundColour},
        {juce::BubbleComponent::backgroundColourId, tooltipBackgroundColour},
        {juce::TextButton::buttonColourId, textButtonColour},
    };

    for (const auto& entry : palette)
        setColour(entry.colourId, juce::Colour(entry.argb));
}

TemplateLookAndFeel::~TemplateLookAndFeel() = default;

juce::Point<int> TemplateLookAndFeel::getTitleBarIconSize(int iconWidth, int iconHeight, float fontHeight)
{
    // Scales the icon's width to the font height, keeping its aspect ratio, and adds 4 pixels of
    // gap. Example: a 32x16 icon with a 20-pixel font gives {44, 20}.
    const auto h = (int)fontHeight;
    return {iconWidth * h / iconHeight + 4, h};
}

int TemplateLookAndFeel::getSliderThumbRadius(int sliderWidth, int sliderHeight)
{
    // The thumb radius is capped at 7 and at half of either side. Example: a 100x10 slider gets 5.
    return std::min({7, sliderHeight / 2, sliderWidth / 2});
}

//==============================================================================
void TemplateLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour, bool isMouseOverButton,
                                               bool isButtonDown)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // The outline is thicker when pressed or hovered (1.2), 0.7 when idle and 0.4 when disabled.
    const auto outlineThickness =
        button.isEnabled() ? ((isButtonDown || isMouseOverButton) ? 1.2f : 0.7f) : 0.4f;
    const auto halfThickness = outlineThickness * 0.5f;

    // A side connected to a neighbour is inset only 0.1 so the shapes meet. Any other side is
    // inset half the outline so the stroke stays inside the bounds.
    const auto indentL = button.isConnectedOnLeft() ? 0.1f : halfThickness;
    const auto indentR = button.isConnectedOnRight() ? 0.1f : halfThickness;
    const auto indentT = button.isConnectedOnTop() ? 0.1f : halfThickness;
    const auto indentB = button.isConnectedOnBottom() ? 0.1f : halfThickness;

    // A disabled button is drawn at half alpha over the focus, hover and press shading from
    // makeBaseColour.
    const auto colour =
        makeBaseColour(backgroundColour, button.hasKeyboardFocus(true), isMouseOverButton, isButtonDown)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);

    paintGlassLozenge(g, indentL, indentT, (float)width - indentL - indentR,
                      (float)height - indentT - indentB, colour, outlineThickness, button.isConnectedOnLeft(),
                      button.isConnectedOnRight(), button.isConnectedOnTop(), button.isConnectedOnBottom());
}

void TemplateLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // The sphere is 70% of the width, centred vertically. Example: w = h = 20 gives a 14-pixel
    // sphere placed 3 pixels down.
    const auto boxSize = w * 0.7f;
    const auto outlineThickness = isEnabled ? ((isButtonDown || isMouseOverButton) ? 1.1f : 0.5f) : 0.3f;

    const auto accent = juce::Colour(accentColour);
    const auto colour = isEnabled ? accent : accent.withMultipliedAlpha(0.5f);

    // Always drawn as focused, so the sphere keeps its full saturation.
    paintGlassSphere(g, x, y + (h - boxSize) * 0.5f, boxSize,
                     makeBaseColour(colour, true, isMouseOverButton, isButtonDown), outlineThickness);

    if (ticked)
    {
        juce::Path tick;
        // The tick is laid out on a 9-unit grid; the transform below scales it by w/9 and h/9 and
        // then moves it to x, y.
        tick.startNewSubPath(1.5f, 3.0f);
        tick.lineTo(3.0f, 6.0f);
        tick.lineTo(6.0f, 0.0f);

        // Scaled to the whole box, so the tick may reach past the sphere.
        g.setColour(isEnabled ? black : juce::Colour(0xFF808080));
        g.strokePath(tick, juce::PathStrokeType(2.5f),
                     juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y));
    }
}

//==============================================================================
void TemplateLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                          double progress, const juce::String& textToShow)
{
    // The colours are read from the bar itself, so a bar that sets its own colours overrides the
    // palette.
    const auto background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);

    // JUCE's bar leaves the background to the look and feel.
    g.fillAll(background);

    g.setColour(background.contrasting(0.2f));
    g.drawRect(0, 0, width, height, 1);

    // The fill is the inner width times progress, clamped to 0..width-2. Example: width 102 at
    // 0.25 gives 25, and a negative progress gives no fill.
    const auto fillWidth = juce::jlimit(0.0f, (float)(width - 2), (float)(width - 2) * (float)progress);
    paintGlassLozenge(g, 1.0f, 1.0f, fillWidth, (float)(height - 2), foreground, 0.5f, true, true, true,
                      true);

    // ... and the percentage text too.
    if (textToShow.isNotEmpty())
    {
        // The text colour is picked to contrast with both the background and the filled part.
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont((float)height * 0.6f);
        g.drawText(textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void TemplateLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& scrollbar, int width,
                                              int height, int buttonDirection, bool, bool, bool isButtonDown)
{
    const auto w = (float)width;
    const auto h = (float)height;

    // The arrow's corners as fractions of the button, by JUCE's direction:
    // up, right, down, left.
    static constexpr float arrows[4][6] = {
        {0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f}, // up
        {0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f}, // right
        {0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f}, // down
        {0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f}, // left
    };

    juce::Path p;
    // A direction outside 0..3 leaves the path empty, so the fill and stroke below draw nothing.
    if (juce::isPositiveAndBelow(buttonDirection, 4))
    {
        const auto* a = arrows[buttonDirection];
        p.addTriangle(w * a[0], h * a[1], w * a[2], h * a[3], w * a[4], h * a[5]);
    }

    const auto thumb = scrollbar.findColour(juce::ScrollBar::thumbColourId);
    // A pressed button shows the thumb colour shifted by 0.2 toward contrast.
    g.setColour(isButtonDown ? thumb.contrasting(0.2f) : thumb);
    g.fillPath(p);

    g.setColour(black.withAlpha(0.5f));
    g.strokePath(p, juce::PathStrokeType(0.5f));
}

void TemplateLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y,
                                        int width, int height, bool isScrollbarVertical,
                                        int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll(scrollbar.findColour(juce::ScrollBar::backgroundColourId));

    // A bar thinner than 16 pixels gets no inset. The thumb sits one pixel further in than the
    // slot (t = s + 1). Example: width 12 gives s 0 and t 1, and width 20 gives s 1 and t 2.
    const auto s = std::min(width, height) < 16 ? 0 : 1;
    const auto t = s + 1;

    juce::Path slot, thumb;
    juce::Point<float> p1, p2, q1, q2;

    if (isScrollbarVertical)
    {
        // The corner radius is half the bar's thickness, which rounds the slot's ends fully; the
        // thumb is rounded the same way.
        slot.addRoundedRectangle((float)(x + s), (float)(y + s), (float)(width - 2 * s),
                                 (float)(height - 2 * s), (float)(width - 2 * s) * 0.5f);
        // A thumbSize of 0 leaves the thumb path empty, so the later fills and stroke of the thumb
        // draw nothing.
        if (thumbSize > 0)
            thumb.addRoundedRectangle((float)(x + t), (float)(thumbStartPosition + t), (float)(width - 2 * t),
                                      (float)(thumbSize - 2 * t), (float)(width - 2 * t) * 0.5f);

        // Only the cross-axis coordinate of each gradient point is set, so all the shading runs
        // side to side and stays even along the bar. p1 to p2 spans the first 70% of the
        // thickness, and q1 to q2 runs from 60% to the far edge.
        p1 = {(float)x, 0.0f};
        p2 = {(float)x + (float)width * 0.7f, 0.0f};
        q1 = {(float)x + (float)width * 0.6f, 0.0f};
        q2 = {(float)(x + width), 0.0f};
    }
    else
    {
        slot.addRoundedRectangle((float)(x + s), (float)(y + s), (float)(width - 2 * s),
                                 (float)(height - 2 * s), (float)(height - 2 * s) * 0.5f);
        if (thumbSize > 0)
            thumb.addRoundedRectangle((float)(thumbStartPosition + t), (float)(y + t),
                                      (float)(thumbSize - 2 * t), (float)(height - 2 * t),
                                      (float)(height - 2 * t) * 0.5f);

        p1 = {0.0f, (float)y};
        p2 = {0.0f, (float)y + (float)height * 0.7f};
        q1 = {0.0f, (float)y + (float)height * 0.6f};
        q2 = {0.0f, (float)(y + height)};
    }

    const auto thumbColour = scrollbar.findColour(juce::ScrollBar::thumbColourId);

    // The slot is filled with the thumb colour darkened from 27% black at the near edge to 10% at
    // 70% of the thickness. A second pass then darkens the far side.
    g.setGradientFill(juce::ColourGradient(thumbColour.overlaidWith(black.withAlpha(0.27f)), p1,
                                           thumbColour.overlaidWith(black.withAlpha(0.1f)), p2, false));
    g.fillPath(slot);

    g.setGradientFill(juce::ColourGradient(black.withAlpha(0.0f), q1, black.withAlpha(0.1f), q2, false));
    g.fillPath(slot);

    g.setColour(thumbColour);
    g.fillPath(thumb);

    // The highlight gradient is set first, then the clip limits the thumb's second fill to the far
    // half of the bar. restoreState lifts the clip again before the outline is stroked.
    g.setGradientFill(juce::ColourGradient(black.withAlpha(0.05f), q1, black.withAlpha(0.0f), q2, false));
    g.saveState();
    if (isScrollbarVertical)
        g.reduceClipRegion(x + width / 2, y, width, height);
    else
        g.reduceClipRegion(x, y + height / 2, width, height);
    g.fillPath(thumb);
    g.restoreState();

    g.setColour(black.withAlpha(0.3f));
    g.strokePath(thumb, juce::PathStrokeType(0.4f));
}

juce::ImageEffectFilter* TemplateLookAndFeel::getScrollbarEffect()
{
    // Returning nullptr applies no image effect to scrollbars.
    return nullptr;
}

//==============================================================================
void TemplateLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                juce::TextEditor& editor)
{
    // A disabled editor draws no outline or bevel.
    if (!editor.isEnabled())
        return;

    const auto shadow = editor.findColour(juce::TextEditor::shadowColourId);

    // Only a focused, editable editor gets the 2-pixel focus outline and a deeper bevel (4 rather
    // than 3) at 75% of the shadow alpha.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly())
    {
        const auto s = shadow.withMultipliedAlpha(0.75f);
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height, 2);
        // Taller than the editor, so its bottom edge falls outside: an inner shadow.
        drawBevel(g, 0, 0, width, height + 2, 4, s, s, true);
    }
    else
    {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
        drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow, true);
    }
}

//==============================================================================
void TemplateLookAndFeel::paintStripedBackground(juce::Graphics& g, int width, int height,
                                                 juce::Colour background, juce::Colour text)
{
    // Draws one-pixel stripes on every third row, tinted 17% over the background, then a border in
    // the text colour at 60% alpha.
    g.fillAll(background);

    g.setColour(background.overlaidWith(juce::Colour(0xFFADD8E6).withAlpha(0.17f)));
    for (int y = 0; y < height; y += 3)
        g.fillRect(0, y, width, 1);

    g.setColour(text.withAlpha(0.6f));
    g.drawRect(0, 0, width, height, 1);
}

void TemplateLookAndFeel::drawComboBoxListBackground(juce::Graphics& g, int width, int height)
{
    paintStripedBackground(g, width, height, findColour(juce::ListBox::backgroundColourId),
                           findColour(juce::ListBox::textColourId));
}

juce::Font TemplateLookAndFeel::getComboBoxListFont()
{
    // A fixed 15-pixel plain font. The combo popup code below shrinks it further when a row is too
    // short.
    return juce::Font(15.0f, juce::Font::plain);
}

void TemplateLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    paintStripedBackground(g, width, height, findColour(juce::PopupMenu::backgroundColourId),
                           findColour(juce::PopupMenu::textColourId));
}

void TemplateLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                             const juce::PopupMenu::Options& options)
{
    // A combo box's choices open as a popup menu; they keep the list's look.
    if (isComboBoxPopup(options))
        drawComboBoxListBackground(g, width, height);
    else
        drawPopupMenuBackground(g, width, height);
}

void TemplateLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       bool isHighlighted, const juce::PopupMenu::Item& item,
                                                       const juce::PopupMenu::Options& options)
{
    // Only ordinary combo-box entries are drawn here. Separators, submenu entries and every item
    // of a non-combo menu use LookAndFeel_V2's drawing.
    if (!isComboBoxPopup(options) || item.isSeparator || item.subMenu != nullptr)
    {
        LookAndFeel_V2::drawPopupMenuItemWithOptions(g, area, isHighlighted, item, options);
        return;
    }

    auto r = area.reduced(1);

    if (isHighlighted)
    {
        g.setColour(juce::Colour(listHighlightBackgroundColour));
        g.fillRect(r);
        g.setColour(juce::Colour(listHighlightTextColour));
    }
    else
    {
        // An item's own colour is used unless it is the default Colour(); otherwise the list text
        // colour applies.
        g.setColour(item.colour != juce::Colour() ? item.colour : findColour(juce::ListBox::textColourId));
    }

    // A disabled item is drawn at 30% opacity of the colour chosen above.
    if (!item.isEnabled)
        g.setOpacity(0.3f);

    auto font = getComboBoxListFont();
    // The font is capped so the row is 1.3 times its height. Example: a 15-pixel row caps it at
    // about 11.5 pixels.
    font.setHeight(std::min(font.getHeight(), (float)area.getHeight() / 1.3f));
    g.setFont(font);

    // The icon column is 5/4 of the row height wide and inset 3 on every side. Example: an
    // 18-pixel row gives a 22-pixel column and a 16x12 icon area.
    const auto iconArea = r.removeFromLeft((r.getHeight() * 5) / 4).reduced(3).toFloat();

    if (item.image != nullptr)
    {
        item.image->drawWithin(g, iconArea,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                               1.0f);
    }
    else if (item.isTicked)
    {
        // A ticked item without an image gets the tick shape, scaled to fit the icon area with its
        // proportions kept.
        const auto tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea, true));
    }

    // A 3-pixel right margin; the text is fitted onto a single line.
    r.removeFromRight(3);
    g.drawFittedText(item.text, r, juce::Justification::centredLeft, 1);
}

void TemplateLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                               int standardMenuItemHeight, int& idealWidth,
                                                               int& idealHeight,
                                                               const juce::PopupMenu::Options& options)
{
    if (!isComboBoxPopup(options) || isSeparator)
    {
        LookAndFeel_V2::getIdealPopupMenuItemSizeWithOptions(text, isSeparator, standardMenuItemHeight,
                                                             idealWidth, idealHeight, options);
        return;
    }

    auto font = getComboBoxListFont();

    // The same 1.3 ratio as in the drawing. With no standard height the font stays at 15, giving a
    // height of roundToInt(19.5) = 20. The width is the text width plus twice that height.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float)standardMenuItemHeight / 1.3f)
        font.setHeight((float)standardMenuItemHeight / 1.3f);

    idealHeight =
        standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt(font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth(text) + idealHeight * 2;
}

void TemplateLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool,
                                                juce::MenuBarComponent& menuBar)
{
    // The bar colour is the menu background run through makeBaseColour with no focus, hover or
    // press.
    const auto colour =
        makeBaseColour(menuBar.findColour(juce::PopupMenu::backgroundColourId), false, false, false);

    // Reaches past both ends, so the side strokes fall outside the bar.
    if (menuBar.isEnabled())
        paintShinyShape(g, -4.0f, 0.0f, (float)(width + 8), (float)height, 0.0f, colour, 0.4f, true, true,
                        true, true);
    else
        g.fillAll(colour);
}

//==============================================================================
void TemplateLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH,
                                       juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The outline is 2 pixels only when the box is enabled and has focus itself.
    g.drawRect(0, 0, width, height, (box.isEnabled() && box.hasKeyboardFocus(false)) ? 2 : 1);

    // t serves as both the lozenge's inset and its outline thickness.
    const auto t = box.isEnabled() ? (isButtonDown ? 1.2f : 0.5f) : 0.3f;

    paintGlassLozenge(g, (float)buttonX + t, (float)buttonY + t, (float)buttonW - 2.0f * t,
                      (float)buttonH - 2.0f * t, box.findColour(juce::ComboBox::buttonColourId), t, true,
                      true, true, true);

    if (box.isEnabled())
    {
        const auto bx = (float)buttonX;
        const auto by = (float)buttonY;
        const auto bw = (float)buttonW;
        const auto bh = (float)buttonH;

        juce::Path p;
        // The up arrow spans 25% to 45% of the button height and the down arrow 55% to 75%. A
        // disabled box shows no arrows.
        p.addTriangle(bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f,
                      by + bh * 0.45f);
        p.addTriangle(bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f,
                      by + bh * 0.55f);

        g.setColour(black.withAlpha(0.6f));
        g.fillPath(p);
    }
}

juce::Font TemplateLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font is at most 15 pixels, otherwise 85% of the box height. Example: a 14-pixel box gets
    // 11.9.
    return juce::Font(std::min(15.0f, (float)box.getHeight() * 0.85f), juce::Font::plain);
}

//==============================================================================
void TemplateLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    const bool mouseOver = slider.isMouseOverOrDragging() && enabled;
    const auto accent = slider.findColour(juce::Slider::thumbColourId);

    // A LinearBar fills the whole area at half (or, when disabled, 0.15) alpha, then draws a shiny
    // shape from x to sliderPos.
    if (style == juce::Slider::LinearBar)
    {
        g.setColour(slider.findColour(juce::Slider::backgroundColourId).withAlpha(enabled ? 0.5f : 0.15f));
        g.fillAll();

        const auto colour = makeBaseColour(enabled ? accent : accent.withMultipliedSaturation(0.5f), false,
                                           mouseOver, mouseOver || slider.isMouseButtonDown());

        paintShinyShape(g, (float)x, (float)y, sliderPos - (float)x, (float)height, 0.0f, colour,
                        enabled ? 0.9f : 0.3f, true, true, true, true);
        return;
    }

    // Every other style (rotary, two- and three-value) is drawn by LookAndFeel_V2.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }

    const bool vertical = style == juce::Slider::LinearVertical;
    // r is both the track's thickness and the thumb's radius, so the thumb's diameter is twice the
    // track's thickness. The track is centred across the slider.
    const auto r = (float)getSliderThumbRadius(slider);

    const auto track = white.withAlpha(0.5f);
    // The track shades from darker at its top or left edge (lighter when disabled) to lighter
    // across its thickness.
    const auto top = track.overlaidWith(black.withAlpha(enabled ? 0.25f : 0.13f));
    const auto bottom = track.overlaidWith(black.withAlpha(0.08f));

    juce::Path shape;

    if (vertical)
    {
        const auto tx = (float)x + (float)width * 0.5f - r * 0.5f;
        g.setGradientFill(juce::ColourGradient(top, tx, 0.0f, bottom, tx + r, 0.0f, false));
        shape.addRoundedRectangle(tx, (float)y, r, (float)height, 5.0f);
    }
    else
    {
        const auto ty = (float)y + (float)height * 0.5f - r * 0.5f;
        g.setGradientFill(juce::ColourGradient(top, 0.0f, ty, bottom, 0.0f, ty + r, false));
        shape.addRoundedRectangle((float)x, ty, (float)width, r, 5.0f);
    }

    g.fillPath(shape);
    g.setColour(black.withAlpha(0.3f));
    g.strokePath(shape, juce::PathStrokeType(0.5f));

    // Focus and press count only while the slider is enabled.
    const auto colour = makeBaseColour(accent, slider.hasKeyboardFocus(false) && enabled, mouseOver,
                                       slider.isMouseButtonDown() && enabled);
    const auto thickness = enabled ? 0.8f : 0.3f;

    // The sphere is centred on sliderPos along the track and on the slider's midline across it.
    if (vertical)
        paintGlassSphere(g, (float)x + (float)width * 0.5f - r, sliderPos - r, 2.0f * r, colour, thickness);
    else
        paintGlassSphere(g, sliderPos - r, (float)y + (float)height * 0.5f - r, 2.0f * r, colour, thickness);
}

int TemplateLookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    // Goes through the size overload, so the cap of 7 and half the smaller side also apply here.
    return getSliderThumbRadius(slider.getWidth(), slider.getHeight());
}

juce::Button* TemplateLookAndFeel::createSliderButton(juce::Slider&, bool isIncrement)
{
    return new juce::TextButton(isIncrement ? "+" : "-", juce::String());
}

juce::ImageEffectFilter* TemplateLookAndFeel::getSliderEffect(juce::Slider&)
{
    return nullptr;
}

//==============================================================================
void TemplateLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float)w;
    const auto fh = (float)h;
    // The line thickness is 7.5% of the smaller side. i takes 0, 0.3, 0.6 and 0.9, giving four
    // diagonal pairs, each a light line with a dark one offset by the thickness.
    const auto lt = (float)std::min(w, h) * 0.075f;

    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour(juce::Colour(0xFFD3D3D3));
        g.drawLine(fw * i, fh + 1.0f, fw + 1.0f, fh * i, lt);

        g.setColour(juce::Colour(0xFF555555));
        g.drawLine(fw * i + lt, fh + 1.0f, fw + 1.0f, fh * i + lt, lt);
    }
}

//==============================================================================
void TemplateLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                     int h, int titleSpaceX, int titleSpaceW,
                                                     const juce::Image* icon, bool drawTitleTextOnLeft)
{
    const bool isActive = window.isActiveWindow();
    const auto background = window.getBackgroundColour();

    // Windows not made by this program have no title colour: they get ours.
    const auto* systemWindow = dynamic_cast<const TitleColourWindow*>(&window);
    // A window that is not a TitleColourWindow gets closeButtonColour for its title.
    const auto titleColour =
        systemWindow != nullptr ? systemWindow->getTitleBarColour() : juce::Colour(closeButtonColour);

    // A vertical gradient runs from the title colour at the top to the window background at the
    // bottom.
    g.setGradientFill(juce::ColourGradient(titleColour, 0.0f, 0.0f, background, 0.0f, (float)h, false));
    g.fillAll();

    // The title is drawn in a bold font 65% of the bar height.
    const juce::Font font((float)h * 0.65f, juce::Font::bold);
    g.setFont(font);

    auto textW = font.getStringWidth(window.getName());
    auto iconW = 0;
    auto iconH = 0;

    if (icon != nullptr)
    {
        const auto size = getTitleBarIconSize(icon->getWidth(), icon->getHeight(), font.getHeight());
        iconW = size.x;
        iconH = size.y;
    }

    // The text and icon together are capped at the title space's width.
    textW = std::min(titleSpaceW, textW + iconW);
    // The title is centred in the whole bar but kept inside the title space. Example: w 400,
    // titleSpaceX 10, titleSpaceW 300 and width 280 give max(10, 60) = 60. That overruns 310, so
    // it is moved to 30.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : std::max(titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr)
    {
        // The icon of an inactive window is drawn at 60% opacity.
        g.setOpacity(isActive ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred,
                          false);
        // The text starts after the icon, in the width that remains.
        textX += iconW;
        textW -= iconW;
    }

    // The title text contrasts more strongly while the window is active.
    g.setColour(background.contrasting(isActive ? 0.7f : 0.4f));
    g.drawText(window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* TemplateLookAndFeel::createDocumentWindowButton(int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        // Button shapes are drawn in a unit square. The close button is an X of two 0.35-thick
        // segments, given as both of its shapes.
        shape.addLineSegment(juce::Line<float>(0.0f, 0.0f, 1.0f, 1.0f), 0.35f);
        shape.addLineSegment(juce::Line<float>(1.0f, 0.0f, 0.0f, 1.0f), 0.35f);
        return new ::GlassWindowButton("close", juce::Colour(closeButtonColour), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment(juce::Line<float>(0.0f, 0.5f, 1.0f, 0.5f), 0.25f);
        return new ::GlassWindowButton("minimise", juce::Colour(minimiseButtonColour), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment(juce::Line<float>(0.5f, 0.0f, 0.5f, 1.0f), 0.25f);
        shape.addLineSegment(juce::Line<float>(0.0f, 0.5f, 1.0f, 0.5f), 0.25f);

        // Two overlapping squares, shown while the window is full screen.
        juce::Path fullScreenShape;
        // An open L for the rear square plus a whole square offset by 45 units. The 30-unit stroke
        // turns these lines into a filled outline.
        fullScreenShape.startNewSubPath(45.0f, 100.0f);
        fullScreenShape.lineTo(0.0f, 100.0f);
        fullScreenShape.lineTo(0.0f, 0.0f);
        fullScreenShape.lineTo(100.0f, 0.0f);
        fullScreenShape.lineTo(100.0f, 45.0f);
        fullScreenShape.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType(30.0f).createStrokedPath(fullScreenShape, fullScreenShape);

        return new ::GlassWindowButton("maximise", juce::Colour(maximiseButtonColour), shape,
                                       fullScreenShape);
    }

    // Any other button type gets no button.
    return nullptr;
}

void TemplateLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH,
                                                        juce::Button* minimiseButton,
                                                        juce::Button* maximiseButton,
                                                        juce::Button* closeButton,
                                                        bool positionTitleBarButtonsOnLeft)
{
    // Buttons are 7/8 of the title bar height wide. Example: a 24-pixel bar gives 21.
    const auto buttonW = titleBarH - titleBarH / 8;

    // On the right the first button sits a quarter button in from the end, and the rest go
    // leftward. On the left they start 4 pixels in and go rightward.
    auto x = positionTitleBarButtonsOnLeft ? titleBarX + 4 : titleBarX + titleBarW - buttonW - buttonW / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds(x, titleBarY, buttonW, titleBarH);
        // Moving leftward, the close button keeps a quarter-width gap from the next button. Moving
        // rightward, the buttons abut.
        x += positionTitleBarButtonsOnLeft ? buttonW : -(buttonW + buttonW / 4);
    }

    // The swap makes the order close, minimise, maximise from the left. On the right it is
    // minimise, maximise, close.
    if (positionTitleBarButtonsOnLeft)
        std::swap(minimiseButton, maximiseButton);

    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds(x, titleBarY, buttonW, titleBarH);
        // Moving leftward, maximise and minimise abut, with no quarter gap.
        x += positionTitleBarButtonsOnLeft ? buttonW : -buttonW;
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds(x, titleBarY, buttonW, titleBarH);
}
