// Renders every widget state the updater's look and feel draws into one PNG,
// so the look can be checked by eye without running the application. The
// states are the golden tests' own list (GalleryStates.h).
//
//   davirodir_gallery <output.png>
#include "look/TemplateLookAndFeel.h"
#include "look/TitleColourWindow.h"
#include "tools/GalleryStates.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>

namespace
{
constexpr int imageWidth = 960;
constexpr int margin = 10;
constexpr int captionHeight = 16;
constexpr int gap = 12;

/** Where each picture goes: left to right, a new row when one is full. */
struct Placed
{
    const gallerystates::Picture* picture;
    int x, y;
};

std::vector<Placed> layOut(const std::vector<gallerystates::Picture>& pictures, int& height)
{
    std::vector<Placed> placed;
    int x = margin, y = margin, rowHeight = 0;
    for (const auto& picture : pictures)
    {
        const int width = std::max(picture.width, 120);
        if (x + width > imageWidth - margin && x > margin)
        {
            x = margin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        placed.push_back({&picture, x, y});
        x += width + gap;
        rowHeight = std::max(rowHeight, captionHeight + picture.height);
    }
    height = y + rowHeight + margin;
    return placed;
}

juce::Image render()
{
    TemplateLookAndFeel lnf;
    const auto pictures = gallerystates::all();
    int height = 0;
    const auto placed = layOut(pictures, height);

    juce::Image image(juce::Image::ARGB, imageWidth, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(TitleColourWindow::windowBackground));
    for (const auto& [picture, x, y] : placed)
    {
        g.setColour(juce::Colours::black);
        g.setFont(11.0f);
        g.drawText(picture->name, x, y, std::max(picture->width, 120), captionHeight,
                   juce::Justification::centredLeft);
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(x, y + captionHeight, picture->width, picture->height);
        g.setOrigin(x, y + captionHeight);
        picture->draw(g, lnf);
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: davirodir_gallery <output.png>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto picture = render();

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;

    if (!stream.openedOk() || !png.writeImageToStream(picture, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
