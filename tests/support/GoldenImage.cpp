/*
 * Compares rendered pictures with committed reference PNGs and checks first that this machine
 * draws text with the recorded fonts. matches either rewrites the reference when blessing is on,
 * or loads it, checks its size and compares every pixel by its largest premultiplied channel
 * difference. On a mismatch it writes the actual picture and a diff picture to the failure
 * directory. render and snapshot produce the pictures that matches takes, as transparent ARGB
 * images.
 */
#include "GoldenImage.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Largest absolute difference over alpha, red, green and blue. For example, (255,10,20,30) against
// (250,10,28,30) gives max(5,0,8,0) = 8.
int channelDifference(juce::PixelARGB p, juce::PixelARGB q)
{
    return std::max({std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                     std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // Creating the parent first lets the first failure of a run write into a directory that does
    // not exist yet.
    file.getParentDirectory().createDirectory();
    // FileOutputStream writes after any existing content, so the old file goes first; otherwise a
    // new PNG would follow the old bytes.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

juce::String describe(const juce::Rectangle<int>& r)
{
    // Ranges are inclusive: Rectangle(3, 5, 4, 2) reads "x 3..6, y 5..6 (4 x 2)".
    return "x " + juce::String(r.getX()) + ".." + juce::String(r.getRight() - 1) + ", y " +
           juce::String(r.getY()) + ".." + juce::String(r.getBottom() - 1) + " (" +
           juce::String(r.getWidth()) + " x " + juce::String(r.getHeight()) + ")";
}

juce::String fontStyleName(int flags)
{
    // Only the bold flag is looked at; every other style reads as Regular.
    return (flags & juce::Font::bold) != 0 ? "Bold" : "Regular";
}
} // namespace

bool GoldenImage::isBlessing()
{
    const auto* value = std::getenv("DAVIRODIR_BLESS");
    // Only the exact value "1" blesses; an unset variable, "0" or "true" compares.
    return value != nullptr && juce::String(value) == "1";
}

juce::File GoldenImage::referenceDirectory()
{
    return juce::File(DAVIRODIR_GOLDEN_DIR);
}

juce::File GoldenImage::failureDirectory()
{
    return juce::File(DAVIRODIR_GOLDEN_FAILURES);
}

::testing::AssertionResult GoldenImage::fontsMatchTheReferences()
{
    // A different font makes every picture differ; one message says why.
    const auto record = referenceDirectory().getChildFile("fonts.txt");
    juce::StringArray lines;
    // A missing record reads as no lines, which ends in the "no fonts recorded" failure below.
    record.readLines(lines);
    int checked = 0;

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.trimStart().startsWithChar('#'))
            continue;

        juce::StringArray fields;
        // Each line is typeface | style | font file path | SHA-256 hex of that file; no quote
        // characters are honoured.
        fields.addTokens(line, "|", "");
        fields.trim();
        if (fields.size() != 4)
            return ::testing::AssertionFailure()
                   << record.getFullPathName() << ": malformed line \"" << line << "\"";

        const auto& typeface = fields[0];
        const auto& style = fields[1];
        const juce::File file(fields[2]);
        const auto& hash = fields[3];
        // Any recorded style other than "Bold" is checked against the plain font.
        const int flags = style == "Bold" ? juce::Font::bold : juce::Font::plain;

        if (!file.existsAsFile())
            return ::testing::AssertionFailure()
                   << "the golden references were drawn with the font " << file.getFullPathName()
                   << ", which is not installed; install it with tools/bootstrap.sh (fonts-dejavu-core)";

        const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 13.0f, flags);
        const auto chosen = font.getTypefacePtr()->getName();
        const auto chosenStyle = font.getTypefacePtr()->getStyle();
        // Both the typeface name and its style must match, so a bold request served by a regular
        // face fails here too.
        if (chosen != typeface || chosenStyle != style)
            return ::testing::AssertionFailure()
                   << "JUCE draws the default sans-serif font (" << fontStyleName(flags) << ") with \""
                   << chosen << " " << chosenStyle << "\", the golden references with \"" << typeface << " "
                   << style << "\": another installed font takes precedence";

        juce::FileInputStream in(file);
        // The whole file is hashed and compared as a case-sensitive hex string with the recorded
        // one.
        const auto actualHash = juce::SHA256(in).toHexString();
        if (actualHash != hash)
            return ::testing::AssertionFailure()
                   << "the font file " << file.getFullPathName()
                   << " differs from the one that drew the golden references; check the pictures and "
                      "update "
                   << record.getFullPathName() << " and the references (tools/bless-golden.sh)";
        ++checked;
    }

    // A record with only blank and '#' lines proves nothing, so it fails rather than passes.
    if (checked == 0)
        return ::testing::AssertionFailure() << "no fonts recorded in " << record.getFullPathName();

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GoldenImage::matches(const juce::String& name, const juce::Image& picture)
{
    const auto referenceFile = referenceDirectory().getChildFile(name + ".png");

    // Blessing writes the picture as the new reference without comparing, and still reports
    // success.
    if (isBlessing())
    {
        if (!writePng(picture, referenceFile))
            return ::testing::AssertionFailure() << "cannot write " << referenceFile.getFullPathName();
        return ::testing::AssertionSuccess() << "blessed " << referenceFile.getFullPathName();
    }

    const auto actualFile = failureDirectory().getChildFile(name + "-actual.png");
    const auto diffFile = failureDirectory().getChildFile(name + "-diff.png");
    // Output from an earlier failing run is removed, so a pass leaves no stale actual or diff
    // files behind.
    actualFile.deleteFile();
    diffFile.deleteFile();

    // An invalid image stands for both a missing and an undecodable reference.
    const auto reference = juce::ImageFileFormat::loadFrom(referenceFile);
    if (!reference.isValid())
    {
        writePng(picture, actualFile);
        return ::testing::AssertionFailure() << name << ": no reference " << referenceFile.getFullPathName()
                                             << " (actual picture: " << actualFile.getFullPathName()
                                             << "; bless with tools/bless-golden.sh)";
    }

    // The pixel loop reads both images at the same coordinates, so sizes must agree before it
    // runs.
    if (reference.getBounds() != picture.getBounds())
    {
        writePng(picture, actualFile);
        return ::testing::AssertionFailure()
               << name << ": picture is " << picture.getWidth() << " x " << picture.getHeight()
               << ", reference " << reference.getWidth() << " x " << reference.getHeight()
               << " (actual picture: " << actualFile.getFullPathName() << ")";
    }

    juce::Image diff(juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    juce::Rectangle<int> box;
    int count = 0;
    int worst = 0;

    {
        // The bitmap data lives only in this block and is released before either image is written
        // out.
        const juce::Image::BitmapData a(picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(reference, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto p = a.getPixelColour(x, y);
                const auto q = b.getPixelColour(x, y);
                // Colour::getPixelARGB is premultiplied, so colour under near-zero alpha barely
                // counts.
                const auto d = channelDifference(p.getPixelARGB(), q.getPixelARGB());

                // Strictly greater: a difference of exactly channelTolerance still matches.
                if (d > channelTolerance)
                {
                    const juce::Rectangle<int> pixel(x, y, 1, 1);
                    // The first differing pixel starts the box, and later ones widen it; pixels at
                    // (2,3) and (5,1) give x 2..5, y 1..3.
                    box = count == 0 ? pixel : box.getUnion(pixel);
                    ++count;
                    worst = std::max(worst, d);
                    diff.setPixelAt(x, y, juce::Colours::red);
                }
                else
                {
                    // Matching pixels show the reference at 30% over white, so the red ones stand
                    // out.
                    diff.setPixelAt(x, y, juce::Colours::white.overlaidWith(q.withMultipliedAlpha(0.3f)));
                }
            }
    }

    // A full match writes no files.
    if (count == 0)
        return ::testing::AssertionSuccess();

    writePng(picture, actualFile);
    writePng(diff, diffFile);
    return ::testing::AssertionFailure()
           << name << ": " << count << " pixels differ from " << referenceFile.getFullPathName()
           << " by up to " << worst << " in a channel, within " << describe(box)
           << "\n  actual: " << actualFile.getFullPathName() << "\n  diff:   " << diffFile.getFullPathName();
}

juce::Image GoldenImage::render(int width, int height, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        // The Graphics is destroyed at the end of this block, before the image is returned.
        juce::Graphics g(image);
        draw(g);
    }
    return image;
}

juce::Image GoldenImage::snapshot(juce::Component& component)
{
    // Passing true ignores the component's own alpha level, so a faded component is drawn opaque.
    return render(component.getWidth(), component.getHeight(),
                  [&](juce::Graphics& g) { component.paintEntireComponent(g, true); });
}
