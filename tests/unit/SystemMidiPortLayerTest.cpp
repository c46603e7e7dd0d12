/*
 * Checks the system MIDI port layer without assuming the machine has any ports: listing them and
 * asking for indexes past either end must print nothing to standard error and return null, and
 * with no outputs the interface's output selector must offer only the disconnected entry.
 * StandardErrorCapture points descriptor 2 at a temporary file for the test's length, so any stray
 * print becomes visible.
 */
#include "device/system/SystemMidiPortLayer.h"
#include "device/MidiInterfaceClass.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
/** Collects what is written to the process's standard error meanwhile. */
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(const juce::File& into) : file(into)
    {
        // Flushing first keeps output already buffered in stderr out of the capture file.
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }

    juce::String finish()
    {
        restore();
        return file.loadFileAsString();
    }

private:
    void restore()
    {
        // restore runs from both finish and the destructor; setting saved to -1 makes the second
        // call do nothing.
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }
    juce::File file;
    int saved = -1;
};
} // namespace

TEST(MidiPortSystem, ListingPrintsNothingAndBadIndexesOpenNothing)
{
    testsupport::TemporaryDirectory dir;
    StandardErrorCapture capture(dir.file("stderr.txt"));
    SystemMidiPortLayer layer;
    const auto outputs = layer.getOutputNames();
    const auto inputs = layer.getInputNames();
    EXPECT_EQ(layer.openOutput(outputs.size()), nullptr);
    EXPECT_EQ(layer.openOutput(-1), nullptr);
    EXPECT_EQ(layer.openInput(inputs.size(), nullptr), nullptr);
    const auto printed = capture.finish();
    EXPECT_TRUE(printed.isEmpty()) << printed;
}

TEST(MidiPortSystem, WithoutSystemPortsOnlyDisconnectedIsOffered)
{
    SystemMidiPortLayer probe;
    // A real output would add a second selector entry, so the test only runs where there are none.
    if (!probe.getOutputNames().isEmpty())
        GTEST_SKIP() << "this machine has MIDI outputs";

    SystemMidiPortLayer layer;
    MidiInterfaceClass midi(true, false, layer);
    juce::ComboBox* selector = nullptr;
    for (auto* child : midi.getChildren())
        if (child->getName() == "Output Selector")
            selector = dynamic_cast<juce::ComboBox*>(child);
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->getNumItems(), 1);
    EXPECT_EQ(selector->getItemId(0), 1);
    EXPECT_EQ(selector->getItemText(0), "(Disconnected)");
    midi.selectOutputById(1);
    EXPECT_FALSE(midi.isConnected());
    const std::uint8_t message[] = {0xF0, 0x01, 0xF7};
    EXPECT_EQ(midi.sendBytes(message, 3), MidiInterfaceClass::sendFailed);
    // Lets pending message-loop work run for 50 ms while the interface still exists.
    testsupport::runMessageLoopFor(50);
}
