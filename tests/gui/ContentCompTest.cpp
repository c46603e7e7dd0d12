/*
 * Tests of the updater panel, built over virtual MIDI ports, an alert recorder, a quit callback,
 * two text streams and a simulated clock whose pauses a test can hold and release. Each test picks
 * an output through the "Output Selector" combo box, presses update and then pumps the message
 * loop until the caption, the progress bar, the button and the interface reach the awaited state.
 * HotPlugTest swaps in a port layer that reads its output names from a file the test rewrites, so
 * devices can come and go between two looks at the system. RecoveryTest runs one failed-send
 * scenario for each listed message position and each choice of port afterwards. Every fixture
 * destroys the panel before the port layer it was built on.
 */
#include "app/ContentComp.h"
#include "device/InterfaceBaseClass.h"
#include "device/virtual/VirtualMidiPortLayer.h"
#include "upload/AutoUpdate.h"
#include "upload/BasicSysexProtocolClass.h"
#include "windows/ZodeduriHelpWindowClass.h"

#include "SysexUploadSimulatedClock.h"
#include "TestSupport.h"
#include "VirtualPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
// The update button's colours: this one once an output is open, the other while none is. Tests
// compare them exactly.
const juce::Colour connectedLook(126, 191, 126);
const juce::Colour notConnectedLook(255, 126, 126);

/** A panel over virtual ports "Port A", "Port B" and a broken "Port C", with
    alerts and quit requests recorded. */
class PanelTest : public ::testing::Test
{
protected:
    // Empties the panel first, then clears the global autoUpdate flag from upload/AutoUpdate.h, so
    // no value left by one test reaches the next one.
    ~PanelTest() override
    {
        panel = nullptr;
        autoUpdate = false;
    }

    // The 650 by 370 size is what the bounds checked in ChildrenStandWhereTheLayoutPutsThem are
    // laid out from.
    ContentComp& makePanel(const juce::String& commandLine = {})
    {
        panel = std::make_unique<ContentComp>(nullptr, commandLine, services(ports));
        panel->setSize(650, 370);
        return *panel;
    }

    // Collects the fixture's clock, recorder, streams and quit callback around whichever port
    // layer a test passes, so a test can build a panel over a failing, stalling or hot-plugged
    // layer while keeping the same recorders.
    Services services(MidiPortLayer& portsToUse)
    {
        return {portsToUse,
                clock,
                recorder,
                [this](int status)
                {
                    // The quit callback records the status and counts the calls; the
                    // automatic-start tests read both once the panel is built.
                    lastQuitStatus = status;
                    ++quitRequests;
                },
                progressLines,
                errors};
    }

    // The predicate gets each pause the upload asks for, in milliseconds. Returning true holds
    // that pause until clock.letGo(), and clock.heldNow() counts the pauses being held. A
    // predicate with a captured counter picks out the n-th pause of a given length.
    void holdClockCalls(std::function<bool(int ms)> holds) { clock.holdWhile(std::move(holds)); }

    // The combo box is found by its component name among the interface's children. Throwing
    // instead of returning null makes a missing selector fail the test at once.
    juce::ComboBox& selector()
    {
        for (auto* child : panel->getInterface().getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*>(child);
                box != nullptr && box->getName() == "Output Selector")
                return *box;
        throw std::runtime_error("no output selector");
    }

    // Runs the message loop while it waits, because the change notices that enable the button and
    // set the caption arrive only through it. Returns false when ms pass without the condition
    // holding.
    bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return testsupport::runMessageLoopUntil(condition, ms);
    }

    juce::Colour updateColour()
    {
        return panel->getUpdateButton().findColour(juce::TextButton::buttonColourId);
    }
    juce::String caption() { return panel->getProgressLabel().getText(); }
    // True while the protocol's upload thread is still alive, including during its closing pause.
    bool threadRunning() { return panel->getProtocol()->isThreadRunning(); }

    // Ids in the selector follow list order from 1: "Port A" is 1, "Port B" 2, the broken "!Port
    // C" 3, and "(Disconnected)" comes last as 4. Port indices in the layer start at 0, so id 2 is
    // index 1.
    VirtualMidiPortLayer ports{testsupport::virtualPorts({"Port A", "Port B", "!Port C"})};
    SysexUploadSimulatedClock clock;
    testsupport::AlertRecorder recorder;
    std::atomic<int> lastQuitStatus{-1};
    std::atomic<int> quitRequests{0};
    // A reference into the recorder, so tests can read and clear the recorded alerts directly.
    std::vector<testsupport::AlertRecorder::Alert>& alerts = recorder.alerts;
    std::ostringstream progressLines;
    std::ostringstream errors;
    std::unique_ptr<ContentComp> panel;
};

TEST_F(PanelTest, FreshStartShowsNoDeviceAndARedDisabledButton)
{
    auto& p = makePanel();
    // The panel draws with the process's default look and feel, not one of its own.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &p.getLookAndFeel());
    EXPECT_FALSE(p.getUpdateButton().isEnabled());
    EXPECT_EQ(updateColour(), notConnectedLook);
    EXPECT_EQ(p.getUpdateButton().findColour(juce::TextButton::buttonOnColourId), notConnectedLook);
    EXPECT_EQ(p.getUpdateButton().getButtonText(), "update");
    EXPECT_EQ(p.getUpdateButton().getTooltip(), "click here to update the product");
    EXPECT_TRUE(p.getUpdateButton().isConnectedOnLeft());
    EXPECT_EQ(p.getHelpButton().getButtonText(), "Help");
    EXPECT_EQ(p.getHelpButton().getTooltip(), "click here to get help");
    EXPECT_EQ(caption(), "Update progress:");
    EXPECT_EQ(p.getProgress(), 0.0);
    // With no --file the built-in image is used, and the label names its version.
    EXPECT_EQ(p.getVersionLabel().getText(),
              "This software updater will update your Zodeduri firmware to version 1.2 - R675");
    EXPECT_FALSE(p.getHelpWindow().isVisible());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PanelTest, ChildrenStandWhereTheLayoutPutsThem)
{
    auto& p = makePanel();
    EXPECT_EQ(p.getVersionLabel().getBounds(), juce::Rectangle<int>(10, 15, 630, 50));
    EXPECT_EQ(p.getInterface().getBounds(), juce::Rectangle<int>(10, 105, 630, 50));
    EXPECT_EQ(p.getUpdateButton().getBounds(), juce::Rectangle<int>(546, 215, 94, 30));
    EXPECT_EQ(p.getProgressBar().getBounds(), juce::Rectangle<int>(10, 215, 536, 30));
    EXPECT_EQ(p.getHelpButton().getBounds(), juce::Rectangle<int>(546, 2, 94, 30));

    // The step labels are found by their text among the panel's own children.
    juce::Array<juce::Label*> step1, step2;
    // Only the panel's direct children are searched, so a label nested in another component is not
    // counted. Exactly one of each is required.
    for (auto* child : p.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            if (label->getText() == "STEP1")
                step1.add(label);
            if (label->getText() == "STEP2")
                step2.add(label);
        }
    ASSERT_EQ(step1.size(), 1);
    ASSERT_EQ(step2.size(), 1);
    EXPECT_EQ(step1[0]->getBounds(), juce::Rectangle<int>(10, 70, 630, 30));
    EXPECT_EQ(step2[0]->getBounds(), juce::Rectangle<int>(10, 165, 630, 30));
    EXPECT_TRUE(step1[0]->isVisible() && step2[0]->isVisible());
    // The caption is attached above the bar.
    EXPECT_EQ(p.getProgressLabel().getBottom(), 215);
    EXPECT_EQ(p.getProgressLabel().getParentComponent(), &p);
    EXPECT_EQ(p.getHelpWindow().getWidth(), 550);
    EXPECT_EQ(p.getHelpWindow().getHeight(), 400);
}

TEST_F(PanelTest, SelectingADeviceGivesTheButtonItsConnectedLookAndBack)
{
    auto& p = makePanel();
    // Id 2 is "Port B". Opening it is reported through a change notice, so the test waits for the
    // button.
    selector().setSelectedId(2);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), connectedLook);
    EXPECT_TRUE(p.getInterface().isConnected());

    selector().setSelectedId(4); // (Disconnected)
    ASSERT_TRUE(waitFor([&] { return !p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), notConnectedLook);

    selector().setSelectedId(3); // a port that does not open
    // Id 3 is "!Port C": its output at index 2 must never count as opened, yet the selector keeps
    // showing id 3.
    ASSERT_TRUE(waitFor([&] { return ports.getOutputOpenCount(2) == 0 && selector().getSelectedId() == 3; }));
    // Gives any late notice a moment to arrive, so the disabled state checked next is not just one
    // that has not yet changed.
    testsupport::runMessageLoopFor(50);
    EXPECT_FALSE(p.getUpdateButton().isEnabled());
    EXPECT_EQ(updateColour(), notConnectedLook);
}

TEST_F(PanelTest, PressingUpdateWithoutADeviceWarnsAndStartsNothing)
{
    auto& p = makePanel();
    // Calls the handler directly, because the button is disabled and a simulated click could not
    // reach it; this shows the handler checks for a device itself.
    p.buttonClicked(&p.getUpdateButton());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(alerts[0].title, "");
    EXPECT_EQ(alerts[0].message, "Please select an output device:");
    EXPECT_FALSE(threadRunning());
    // No send began on port index 0, so the warning came before anything reached the port.
    EXPECT_EQ(ports.getSendsBegun(0), 0);
    EXPECT_EQ(caption(), "Update progress:");
}

TEST_F(PanelTest, AWholeUpdateMovesTheControlsThroughTheirStates)
{
    testsupport::TemporaryDirectory dir;
    // Three messages of 3, 4 and 3 bytes, 10 bytes in all, which gives the progress fractions seen
    // below.
    const auto file =
        dir.writeFile("small.syx", {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0x04, 0xF7});
    holdClockCalls(
        [first = true](int ms) mutable
        {
            // Holds only the first 300 ms pause, which follows the first message, and every 5000
            // ms pause, the closing pause after the last message.
            const bool firstPause = ms == 300 && std::exchange(first, false);
            return firstPause || ms == 5000;
        });
    auto& p = makePanel("--file " + file.getFullPathName());
    // With --file the version label names the file's base name instead of the built-in version.
    EXPECT_EQ(p.getVersionLabel().getText(),
              "This software updater will update your small firmware from the loaded sysex file");

    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));

    p.getUpdateButton().triggerClick();
    // Sending: held in the pause after the first message.
    ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1; }));
    ASSERT_TRUE(waitFor([&] { return caption() == "Update progress: Uploading firmware"; }));
    EXPECT_FALSE(p.getInterface().isEnabled());
    EXPECT_FALSE(p.getUpdateButton().isEnabled());
    // The bar counts a message only once its pause is over, so while the first pause is held it
    // still reads 0.
    EXPECT_EQ(p.getProgress(), 0.0) << "progress moves only after the pause";
    EXPECT_EQ(ports.getSentMessages(0).size(), 1u);

    clock.letGo();
    // After letGo the second and third messages go out and the run is held again, this time in its
    // 5000 ms closing pause.
    ASSERT_TRUE(waitFor([&] { return ports.getSentMessages(0).size() == 3u && clock.heldNow() == 1; }))
        << "the run never reached its completion pause";

    // Closing: everything sent, the bar full, the button back, the thread alive.
    ASSERT_TRUE(waitFor([&] { return caption() == "Update progress: Update completed"; }));
    EXPECT_EQ(p.getProgress(), 1.0);
    EXPECT_EQ(p.getProgressBar().getShownText(), "100%");
    EXPECT_TRUE(p.getUpdateButton().isEnabled());
    // The thread disabled the interface for the last message and enables it
    // only after the closing pause: the full bar gave it back.
    EXPECT_TRUE(p.getInterface().isEnabled());
    // The thread is still inside its closing pause, though the caption already says the update
    // completed.
    EXPECT_TRUE(threadRunning());
    const auto sent = ports.getSentMessages(0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], juce::MemoryBlock("\xF0\x02\x03\xF7", 4));

    // A press now resets the bar and disables the button but starts no second run.
    p.getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return p.getProgress() == 0.0 && !p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(p.getProgressBar().getShownText(), "0%");

    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }));
    ASSERT_TRUE(waitFor([&] { return caption() == "Update progress: Please turn power off and on again"; }));
    EXPECT_TRUE(p.getInterface().isEnabled());
    EXPECT_EQ(ports.getSentMessages(0).size(), 3u);
    // The button waits for a change notice from the interface before it is enabled again.
    EXPECT_FALSE(p.getUpdateButton().isEnabled()) << "stays disabled until the interface reports a change";

    // Once the thread has ended a new press runs the whole image again.
    selector().setSelectedId(1);
    selector().setSelectedId(2);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    p.getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return ports.getSentMessages(1).size() == 3u && clock.heldNow() == 1; }));
    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }));
}

// A port opening or closing mid-upload must not offer a second press.
TEST_F(PanelTest, AnInterfaceNoticeWhileSendingLeavesTheUpdateButtonDisabled)
{
    testsupport::TemporaryDirectory dir;
    const auto file =
        dir.writeFile("small.syx", {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0x04, 0xF7});
    // Held in the pause after the second message, with 3 of 10 bytes done.
    holdClockCalls([pauses = 0](int ms) mutable { return ms == 300 && ++pauses == 2; });
    auto& p = makePanel("--file " + file.getFullPathName());
    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    p.getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1 && p.getProgress() == 0.3; }));
    EXPECT_EQ(p.getProgressBar().getShownText(), "30%");
    ASSERT_FALSE(p.getUpdateButton().isEnabled());
    ASSERT_FALSE(p.getInterface().isEnabled());

    // Sends the interface's notice by hand, as a port opening or closing would during the upload.
    p.getInterface().sendChangeMessage();
    testsupport::runMessageLoopFor(100);
    EXPECT_FALSE(p.getUpdateButton().isEnabled());
    // The notice restores the connected colour and enables the interface, yet the button stays
    // disabled while the run goes on.
    EXPECT_EQ(updateColour(), connectedLook);
    EXPECT_TRUE(p.getInterface().isEnabled()) << "the notice gives back the interface the thread disabled";

    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }));
    EXPECT_EQ(ports.getSentMessages(0).size(), 3u);
}

TEST_F(PanelTest, TheHelpButtonTogglesTheHelpWindowCentredAt550By400)
{
    auto& p = makePanel();
    auto& help = p.getHelpWindow();
    // Shrinks the window first, so the 550 by 400 checked after the click can only come from the
    // press itself.
    help.setBounds(0, 0, 200, 100);
    p.getHelpButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return help.isVisible(); }));
    EXPECT_EQ(help.getWidth(), 550);
    EXPECT_EQ(help.getHeight(), 400);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Centred horizontally on the primary display's usable area, with one pixel of slack for
    // rounding.
    EXPECT_NEAR(help.getBounds().getCentreX(), area.getCentreX(), 1);
    p.getHelpButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return !help.isVisible(); }));
    // Closing through the window's own close button must leave the help button in step: the next
    // press shows the window again.
    help.closeButtonPressed();
    p.getHelpButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return help.isVisible(); }));
}

TEST_F(PanelTest, AutomaticStartSelectsTheDeviceAndPressesUpdate)
{
    // Holds the 2000 ms wait with which the automatic run begins, so its state can be checked
    // before anything is sent.
    holdClockCalls([](int ms) { return ms == 2000; });
    auto& p = makePanel("--autoupdate --outputid 2");
    // The press happened inside the constructor; the run waits its first 2000 ms.
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(threadRunning());
    // --outputid 2 selects id 2, "Port B", which is port index 1, where the sends are counted
    // below.
    EXPECT_EQ(selector().getSelectedId(), 2);
    ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1; }));
    // The selection's change notices arrive after the press and bring the button back.
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), connectedLook);
    EXPECT_EQ(ports.getSendsBegun(1), 0);

    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }));
    // 543 is the number of messages in the built-in image; the same count is expected in the
    // hot-plug tests that send it.
    EXPECT_EQ(ports.getSentMessages(1).size(), 543u);
    EXPECT_EQ(quitRequests.load(), 1);
    // A finished automatic run asks to quit with status 0, exactly once.
    EXPECT_EQ(lastQuitStatus.load(), 0);
}

// Nobody is at the window of an automatic update to click an alert away: a
// port that does not open, or a named file that gives no image, ends it at
// once with one line on the error stream, having sent nothing.
TEST_F(PanelTest, AutomaticStartThatCannotGoAheadEndsWithoutAnAlert)
{
    testsupport::TemporaryDirectory dir;
    const auto empty = dir.file("empty.syx");
    ASSERT_TRUE(empty.create());
    // Each case gives a command line, the quit status it must end with and a piece of text its
    // error line must contain.
    struct Case
    {
        juce::String commandLine;
        int status;
        const char* says;
    };
    // 3 is "!Port C", listed but broken; 4294967298 is port 2 wrapped around 32 bits.
    const Case cases[] = {
        {"--autoupdate --outputid 3", 3, "output 3 did not open"},
        {"--autoupdate --outputid 99", 3, "output 99 did not open"},
        {"--autoupdate --outputid 4294967298", 3, "did not open"},
        {"--autoupdate --outputid 2 --file /nonexistent/fw.syx", 6, "File /nonexistent/fw.syx not found"},
        {"--autoupdate --outputid 2 --file " + dir.get().getFullPathName(), 6, "not found"},
        {"--autoupdate --outputid 2 --file " + empty.getFullPathName(), 6, "is empty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        // Each case gets a fresh panel and empty recorders; lastQuitStatus is not reset because
        // every case overwrites it through the single quit call it expects.
        panel = nullptr;
        alerts.clear();
        errors.str({});
        quitRequests = 0;
        makePanel(c.commandLine);
        EXPECT_TRUE(alerts.empty());
        EXPECT_FALSE(threadRunning());
        EXPECT_EQ(quitRequests.load(), 1);
        // Port failures end with status 3 and file failures with status 6, as the table lists.
        EXPECT_EQ(lastQuitStatus.load(), c.status);
        const auto text = errors.str();
        // Exactly one newline: the error stream holds a single line per failed start.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_NE(text.find("Nothing was sent"), std::string::npos) << text;
        // Neither working port began a send, which is what the error line's "Nothing was sent"
        // claims.
        EXPECT_EQ(ports.getSendsBegun(0) + ports.getSendsBegun(1), 0);
    }
}

TEST_F(PanelTest, ADamagedImageGivesTheControlsBackWithoutReselecting)
{
    testsupport::TemporaryDirectory dir;
    // The stray 0x00 between the two messages makes the image damaged.
    const auto file = dir.writeFile("damaged.syx", {0xF0, 0x01, 0xF7, 0x00, 0xF0, 0x02, 0xF7});
    auto& p = makePanel("--file " + file.getFullPathName());
    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    p.getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor(
        [&] {
            return caption() == "Update progress: Firmware image is damaged: nothing was sent" &&
                   !threadRunning();
        }))
        << caption();
    // The button comes back by itself, with no new selection, unlike after a successful run.
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    EXPECT_TRUE(p.getInterface().isEnabled());
    EXPECT_EQ(updateColour(), connectedLook);
    // The damage is found before the first send, so no send began at all.
    EXPECT_EQ(ports.getSendsBegun(0), 0);
}

TEST_F(PanelTest, AFailedSendSaysSoAndGivesTheControlsBack)
{
    // A layer whose second send fails: the first message goes out, the second attempt begins and
    // fails, giving 2 sends begun and 1 message sent.
    VirtualMidiPortLayer failing{testsupport::failingFrom(testsupport::virtualPorts({"Port A"}), 2)};
    panel = std::make_unique<ContentComp>(nullptr, "", services(failing));
    panel->setSize(650, 370);
    panel->getInterface().selectOutputById(1);
    ASSERT_TRUE(waitFor([&] { return panel->getUpdateButton().isEnabled(); }));
    panel->getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor(
        [&]
        {
            return caption() == "Update progress: Sending failed: the MIDI output is gone. Reconnect it and "
                                "press update again" &&
                   !threadRunning();
        }))
        << caption();
    ASSERT_TRUE(waitFor([&] { return panel->getUpdateButton().isEnabled(); }));
    EXPECT_TRUE(panel->getInterface().isEnabled());
    EXPECT_EQ(failing.getSendsBegun(0), 2);
    EXPECT_EQ(failing.getSentMessages(0).size(), 1u);
    // A failed manual run does not ask the application to quit.
    EXPECT_EQ(quitRequests.load(), 0);
    // The layer is a local, destroyed at the end of the test body before the fixture's members, so
    // the panel that uses it must go first.
    panel = nullptr; // before its ports
}

TEST_F(PanelTest, AMissingFileKeepsTheBuiltInImageAndItsText)
{
    auto& p = makePanel("--file /nonexistent/fw.syx");
    ASSERT_EQ(alerts.size(), 1u);
    // A missing file raises one alert with no icon, its text in the title.
    EXPECT_EQ(alerts[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ(alerts[0].title, "File /nonexistent/fw.syx not found");
    // The built-in image of 270432 bytes is kept when the named file is missing, and its version
    // text with it.
    EXPECT_EQ(p.getFirmwareImage().getSize(), 270432);
    EXPECT_EQ(p.getVersionLabel().getText(),
              "This software updater will update your Zodeduri firmware to version 1.2 - R675");
}

TEST_F(PanelTest, DestroyingThePanelMidUploadEndsTheThreadFirstAndResetsTheLook)
{
    // A layer whose third send never returns, so the upload thread is stuck inside a send when the
    // panel is destroyed.
    VirtualMidiPortLayer stalling{testsupport::stallingFrom(testsupport::virtualPorts({"Port A"}), 3)};
    panel = std::make_unique<ContentComp>(nullptr, "", services(stalling));
    const auto* look = &panel->getLookAndFeel();
    panel->getInterface().selectOutputById(1);
    panel->getUpdateButton().triggerClick();
    // Waits until the third send has begun, that is, until the thread is blocked in it.
    ASSERT_TRUE(waitFor([&] { return stalling.getSendsBegun(0) == 3; }));
    const auto start = juce::Time::getMillisecondCounter();
    panel = nullptr;
    // Destroying the panel must end the stuck thread within 5 seconds instead of waiting on it
    // without limit.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 5000u);
    // After destruction the default look and feel is no longer the one the panel drew with.
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), look);
    EXPECT_EQ(stalling.getSentMessages(0).size(), 2u);
}
} // namespace

namespace
{
/** A panel whose virtual outputs are the lines of a file the test rewrites,
    as devices are plugged in and pulled out. */
class HotPlugTest : public PanelTest
{
protected:
    // The names file lives in this fixture's temporary directory; until the first plug writes it,
    // the selector shows only "(Disconnected)".
    HotPlugTest()
    {
        VirtualMidiPortLayer::Options options;
        options.bitsPerSecond = 0;
        options.outputNamesFile = dir.file("outputs.txt");
        plugged = std::make_unique<VirtualMidiPortLayer>(std::move(options));
    }

    // plugged and dir belong to this class and are destroyed before the base class's panel, so the
    // panel is emptied here first.
    ~HotPlugTest() override { panel = nullptr; }

    // One output per line; a leading '!' makes that output fail to open, and a tab adds an address
    // to its identity.
    void plug(const juce::String& lines) { ASSERT_TRUE(dir.file("outputs.txt").replaceWithText(lines)); }

    ContentComp& makeHotPlugPanel()
    {
        panel = std::make_unique<ContentComp>(nullptr, "", services(*plugged));
        panel->setSize(650, 370);
        return *panel;
    }

    /** "Zodeduri MIDI" plugged in, chosen and updated, the run held in the
        pause after its first message with the interface disabled. */
    void startUpdateHeldAfterTheFirstMessage()
    {
        plug("Zodeduri MIDI\n");
        // Holds only the first 300 ms pause, the one after the first message; later pauses pass at
        // once.
        holdClockCalls([first = true](int ms) mutable { return ms == 300 && std::exchange(first, false); });
        auto& p = makeHotPlugPanel();
        selector().setSelectedId(1);
        ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
        p.getUpdateButton().triggerClick();
        ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1; }));
    }

    // Items as "id:text", so a comparison checks both the order and the ids.
    std::vector<juce::String> items()
    {
        std::vector<juce::String> texts;
        auto& box = selector();
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.push_back(juce::String(box.getItemId(i)) + ":" + box.getItemText(i));
        return texts;
    }

    testsupport::TemporaryDirectory dir;
    std::unique_ptr<VirtualMidiPortLayer> plugged;
};

TEST_F(HotPlugTest, APortPluggedInWhileIdleAppearsAndCanBeChosen)
{
    auto& p = makeHotPlugPanel();
    EXPECT_EQ(items(), (std::vector<juce::String>{"1:(Disconnected)"}));
    EXPECT_FALSE(p.getUpdateButton().isEnabled());

    plug("Zodeduri MIDI\n");
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 2; }, 5000))
        << "the new port never appeared";
    // Ports take ids by list position and "(Disconnected)" takes the id after them, so it moves
    // from 1 to 2 while the current choice stays on it.
    EXPECT_EQ(items(), (std::vector<juce::String>{"2:(Disconnected)", "1:Zodeduri MIDI"}));
    EXPECT_EQ(selector().getText(), "(Disconnected)");

    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), connectedLook);
    p.getUpdateButton().triggerClick();
    // A longer wait, as the whole built-in image is sent here.
    ASSERT_TRUE(
        waitFor([&] { return !threadRunning() && plugged->getSentMessages(0).size() == 543u; }, 30000));
}

TEST_F(HotPlugTest, TheChosenPortPulledOutShowsDisconnectedAndDisablesTheButton)
{
    plug("Other\nZodeduri MIDI\n");
    auto& p = makeHotPlugPanel();
    selector().setSelectedId(2);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));

    // Another port coming keeps the choice, under its new id.
    plug("First\nOther\nZodeduri MIDI\n");
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 4; }, 5000));
    // The new first line pushes "Zodeduri MIDI" from id 2 to id 3, and the selection moves with
    // it.
    EXPECT_EQ(selector().getSelectedId(), 3);
    EXPECT_EQ(selector().getText(), "Zodeduri MIDI");
    EXPECT_TRUE(p.getInterface().isConnected());

    plug("First\nOther\n");
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 3; }, 5000));
    EXPECT_EQ(selector().getText(), "(Disconnected)");
    // With the device gone, id 3 now belongs to "(Disconnected)", which is shown in its place.
    EXPECT_EQ(selector().getSelectedId(), 3);
    EXPECT_FALSE(p.getInterface().isConnected());
    ASSERT_TRUE(waitFor([&] { return !p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), notConnectedLook);
    // Port index 1, where the chosen device stood before the new first line, holds no open output.
    EXPECT_FALSE(plugged->isOutputOpen(1));
}

TEST_F(HotPlugTest, APortPluggedInDuringAnUploadAppearsOnlyAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(startUpdateHeldAfterTheFirstMessage());

    plug("Zodeduri MIDI\nLate Port\n");
    // Time for the layer to be looked at again several times; the list must stay as it was while
    // the interface is disabled.
    testsupport::runMessageLoopFor(1500);
    EXPECT_EQ(selector().getNumItems(), 2) << "the list changed while the interface was disabled";

    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }, 10000));
    // Only once the run has ended does the list pick up the late port; the choice stays on
    // "Zodeduri MIDI".
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 3; }, 5000));
    EXPECT_EQ(selector().getText(), "Zodeduri MIDI");
}

TEST_F(HotPlugTest, APortPulledOutMidUploadFailsTheSendAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startUpdateHeldAfterTheFirstMessage());

    // Every output is removed while the run is held, so the next send finds the port gone.
    plug("");
    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }, 10000));
    EXPECT_EQ(
        caption(),
        "Update progress: Sending failed: the MIDI output is gone. Reconnect it and press update again");
    // Only the first message, sent before the hold, reached the port.
    EXPECT_EQ(plugged->getSentMessages(0).size(), 1u);
    // Idle again: the selector follows the system and shows the port gone.
    ASSERT_TRUE(waitFor([&] { return selector().getText() == "(Disconnected)"; }, 5000));
    ASSERT_TRUE(waitFor([&] { return !panel->getUpdateButton().isEnabled(); }));
}
} // namespace

namespace
{
/** Five messages F0 7D <n> 00 01 F7 (6 bytes each), written by hand. */
std::vector<juce::uint8> fiveMessages()
{
    // 5 messages of 6 bytes each, 30 bytes in all; the third byte n numbers them from 0 to 4.
    std::vector<juce::uint8> bytes;
    for (juce::uint8 n = 0; n < 5; ++n)
        bytes.insert(bytes.end(), {0xF0, 0x7D, n, 0x00, 0x01, 0xF7});
    return bytes;
}

struct RecoveryCase
{
    const char* name;
    int failingMessage;     ///< 1 to 5: the send that finds the port gone
    bool chooseAnotherPort; ///< else the same port, once it is back
};

// The hot-plug fixture, run once for each RecoveryCase.
class RecoveryTest : public HotPlugTest, public ::testing::WithParamInterface<RecoveryCase>
{
};

TEST_P(RecoveryTest, AFailedRunHandsBackTheControlsAndTheNextPressSendsTheWholeImage)
{
    const auto& param = GetParam();
    const auto image = dir.writeFile("five.syx", fiveMessages());
    plug("Port A\nPort B\n");
    // Held in the pause after the message before the failing one.
    holdClockCalls([calls = 0, stopAfter = param.failingMessage - 1](int ms) mutable
                   { return ms == 300 && ++calls == stopAfter; });
    panel = std::make_unique<ContentComp>(nullptr, "--file " + image.getFullPathName(), services(*plugged));
    panel->setSize(650, 370);
    auto& p = *panel;
    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));

    // For the first message there is no pause to hold in: Port A is removed before the press, and
    // the handler is called directly so the run starts before the selector notices the change and
    // disables the button.
    if (param.failingMessage == 1)
    {
        plug("Port B\n");
        p.buttonClicked(&p.getUpdateButton()); // before the selector looks again
    }
    else
    {
        p.getUpdateButton().triggerClick();
        ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1; }));
        // Port A goes while the run is held; the release lets the next send find it gone.
        plug("Port B\n");
        clock.letGo();
    }
    ASSERT_TRUE(waitFor([&] { return !threadRunning(); }));
    ASSERT_TRUE(waitFor([&] { return caption().contains("Sending failed"); })) << caption();

    // Two items are "Port B" and "(Disconnected)": the selector has seen Port A go.
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 2; }, 5000)) << "Port A never went";

    // The user plugs the device in again and chooses a port in the selector.
    plug("Port A\nPort B\n");
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 3; }, 5000));
    // Port A kept exactly the messages sent before the failing one, for example 2 when message 3
    // fails.
    EXPECT_EQ(plugged->getSentMessages(0).size(), static_cast<size_t>(param.failingMessage - 1))
        << "Port A had only the messages before the failed one";
    // Once both ports are back, id 1 is "Port A", the same port, and id 2 is "Port B".
    const int chosen = param.chooseAnotherPort ? 2 : 1;
    selector().setSelectedId(chosen);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }, 5000))
        << "the update button stayed disabled after the failed run";
    EXPECT_TRUE(p.getInterface().isEnabled()) << "the selector stayed disabled";
    EXPECT_EQ(updateColour(), connectedLook);

    // What the chosen port already has, 0 for Port B or the earlier partial run for Port A; the
    // new run's messages are counted from here.
    const auto before = plugged->getSentMessages(chosen - 1).size();
    holdClockCalls([first = true](int ms) mutable { return ms == 300 && std::exchange(first, false); });
    p.getUpdateButton().triggerClick();
    // In the pause after the first message of the new run.
    ASSERT_TRUE(waitFor([&] { return clock.heldNow() == 1; }));
    EXPECT_EQ(p.getProgress(), 0.0) << "the bar must start again from 0 %";
    // One message of the new run reached the port, and the bar still reads 0, so the run began
    // from the first message.
    EXPECT_EQ(plugged->getSentMessages(chosen - 1).size(), before + 1);
    clock.letGo();
    ASSERT_TRUE(waitFor([&] { return !threadRunning() && p.getProgress() == 1.0; }));
    const auto sent = plugged->getSentMessages(chosen - 1);
    // All five messages again, in order and byte for byte, not just the ones left over from the
    // failed run.
    ASSERT_EQ(sent.size(), before + 5);
    const auto expected = fiveMessages();
    for (std::size_t m = 0; m < 5; ++m)
        EXPECT_EQ(sent[before + m], juce::MemoryBlock(expected.data() + m * 6, 6)) << "message " << m + 1;
    EXPECT_TRUE(p.getInterface().isEnabled());
}

// Each case's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(FailingMessage, RecoveryTest,
                         ::testing::Values(RecoveryCase{"FirstThenSamePort", 1, false},
                                           RecoveryCase{"FirstThenAnotherPort", 1, true},
                                           RecoveryCase{"MiddleThenSamePort", 3, false},
                                           RecoveryCase{"MiddleThenAnotherPort", 3, true},
                                           RecoveryCase{"LastThenSamePort", 5, false},
                                           RecoveryCase{"LastThenAnotherPort", 5, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HotPlugTest, AChosenDeviceReplacedUnderTheSameNameIsFollowedToItsNewAddress)
{
    // The tab separates the device name from its address; together they form the output's
    // identity.
    plug("Zodeduri MIDI\t20:0\n");
    auto& p = makeHotPlugPanel();
    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));
    ASSERT_TRUE(plugged->isOutputOpen(0));

    // Unplugged and plugged in again between two looks: a new address.
    plug("Zodeduri MIDI\t24:0\n");
    // Waits until the layer has been looked at again and the output at index 0 carries the new
    // address.
    ASSERT_TRUE(waitFor([&] { return plugged->getOutputIdentity(0) == "Zodeduri MIDI\t24:0"; }, 5000))
        << "the list was never looked at again";
    // The panel opened the device that now stands under the same name, once, and keeps its choice
    // on that name.
    EXPECT_EQ(plugged->getOutputOpenCount(0), 1) << "the new device was not opened";
    EXPECT_TRUE(plugged->isOutputOpen(0));
    EXPECT_EQ(selector().getText(), "Zodeduri MIDI");
    EXPECT_TRUE(p.getInterface().isConnected());
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));

    p.getUpdateButton().triggerClick();
    ASSERT_TRUE(waitFor([&] { return !threadRunning() && p.getProgress() == 1.0; }, 30000)) << caption();
    // The whole built-in image went to the device under its new address.
    EXPECT_EQ(plugged->getSentMessages(0).size(), 543u) << "the image went to the device that is there";
    EXPECT_EQ(caption(), "Update progress: Please turn power off and on again");
}

TEST_F(HotPlugTest, AReplacedDeviceThatCannotBeOpenedShowsDisconnected)
{
    plug("Zodeduri MIDI\t20:0\n");
    auto& p = makeHotPlugPanel();
    selector().setSelectedId(1);
    ASSERT_TRUE(waitFor([&] { return p.getUpdateButton().isEnabled(); }));

    // Same name and a new address, but the leading '!' makes the new device fail to open.
    plug("!Zodeduri MIDI\t24:0\n");
    ASSERT_TRUE(waitFor([&] { return selector().getText() == "(Disconnected)"; }, 5000));
    EXPECT_FALSE(p.getInterface().isConnected());
    ASSERT_TRUE(waitFor([&] { return !p.getUpdateButton().isEnabled(); }));
    EXPECT_EQ(updateColour(), notConnectedLook);
}

TEST_F(HotPlugTest, TheListStaysAsShownWhileTheDropDownIsOpen)
{
    auto& p = makeHotPlugPanel();
    // A drop-down opens only from a selector on screen.
    p.setTopLeftPosition(100, 100);
    p.addToDesktop(0);
    p.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return p.isShowing(); }));

    // JUCE closes the menu of a process in the background, as when another
    // test's window takes the focus: then the case is tried again.
    bool heldOpen = false;
    // Up to 5 attempts, as another process or window can take the focus and close the menu; each
    // attempt starts again from two ports.
    for (int attempt = 0; attempt < 5 && !heldOpen; ++attempt)
    {
        plug("Port A\nPort B\n");
        ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 3; }, 5000));
        p.toFront(true);
        if (!waitFor([&] { return juce::Process::isForegroundProcess(); }, 2000))
            continue;
        selector().showPopup();
        // An open drop-down shows as a modal component; if none appears the attempt is dropped.
        if (!waitFor([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; },
                     2000))
            continue;

        // "Port A" pulled out while the user looks at the list: a click on it
        // must not open what then stands at its id.
        plug("Port B\n");
        // Gives the layer time to notice "Port A" gone while the menu is open; the attempt counts
        // only if the menu is still open afterwards.
        testsupport::runMessageLoopFor(1500);
        if (!selector().isPopupActive())
            continue;
        heldOpen = true;
        // The list still shows "Port A" under id 1, as it stood when the menu opened, so a click
        // cannot land on some other port under that id.
        EXPECT_EQ(items(), (std::vector<juce::String>{"3:(Disconnected)", "1:Port A", "2:Port B"}));
    }
    ASSERT_TRUE(heldOpen) << "the drop-down never stayed open for 1.5 s";

    selector().hidePopup();
    // Once the menu is closed, the list catches up: "Port B" takes id 1 and "(Disconnected)" id 2.
    ASSERT_TRUE(waitFor([&] { return selector().getNumItems() == 2; }, 5000))
        << "the list never followed once the drop-down had closed";
    EXPECT_EQ(items(), (std::vector<juce::String>{"2:(Disconnected)", "1:Port B"}));
}
} // namespace
