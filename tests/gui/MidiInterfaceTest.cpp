/*
 * Drives MidiInterfaceClass against a VirtualMidiPortLayer with scripted ports, checking the
 * selector menus and layout, how selecting an id opens or closes ports, blocking and cancellable
 * sends, and the receive ring. Each test builds the layer first, then the interface on top of it,
 * and usually runs the message loop briefly so the selectors' asynchronous reports from
 * construction land before anything is counted. ChangeCounter instances are declared after the
 * interface, so they unregister before it is destroyed. Sends and reads are also exercised from a
 * second thread while the message thread closes ports or feeds input.
 */
#include "device/MidiInterfaceClass.h"
#include "device/virtual/VirtualMidiPortLayer.h"

#include "TestSupport.h"
#include "VirtualPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

namespace
{
// Searches only direct children and returns the first whose name matches. It yields null when
// there is no such child, and also when the matching child is not a ComboBox.
juce::ComboBox* findSelector(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::ComboBox*>(child);
    return nullptr;
}

// Finds the label attached to the given component among direct children. With a null selector it
// would match the first label attached to nothing.
juce::Label* findCaptionOf(juce::Component& parent, juce::Component* selector)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (label->getAttachedComponent() == selector)
                return label;
    return nullptr;
}

/** The selector's menu as "<id>:<text>" entries and "---" for a separator. */
std::vector<std::string> menuOf(juce::ComboBox& box)
{
    std::vector<std::string> entries;
    // Separators become "---" so a case can check where the separator sits. For example, item 2
    // with text "Beta" becomes "2:Beta".
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back(item.isSeparator ? std::string("---")
                                           : (juce::String(item.itemID) + ":" + item.text).toStdString());
    }
    return entries;
}

// Registers in the constructor and unregisters in the destructor, so it must not outlive the
// broadcaster it watches. Callbacks naming any other broadcaster are tallied apart in fromOthers.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter(juce::ChangeBroadcaster& watched) : source(watched)
    {
        source.addChangeListener(this);
    }
    ~ChangeCounter() override { source.removeChangeListener(this); }
    void changeListenerCallback(juce::ChangeBroadcaster* changed) override
    {
        if (changed == &source)
            ++count;
        else
            ++fromOthers;
    }
    juce::ChangeBroadcaster& source;
    int count = 0;
    int fromOthers = 0;
};

/** Lets the selectors' asynchronous reports from construction arrive. */
void settle()
{
    runMessageLoopFor(50);
}

// Copies the block's bytes into a vector so whole messages can be compared with gtest equality.
std::vector<std::uint8_t> toVector(const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    return {bytes, bytes + block.getSize()};
}
} // namespace

// --- selectors ------------------------------------------------------------

TEST(MidiInterfaceSelectors, ListDisconnectedFirstThenSeparatorThenPorts)
{
    struct Case
    {
        const char* what;
        juce::StringArray ports;
        std::vector<std::string> menu;
        int disconnectedId;
    };
    // Port ids run from 1 in port order, and the disconnected entry takes the next id. With three
    // ports it is 4, and with none it is 1.
    const std::vector<Case> cases = {
        {"no ports", {}, {"1:(Disconnected)"}, 1},
        {"one port", {"Alpha"}, {"2:(Disconnected)", "---", "1:Alpha"}, 2},
        {"three ports",
         {"Alpha", "Beta", "Gamma"},
         {"4:(Disconnected)", "---", "1:Alpha", "2:Beta", "3:Gamma"},
         4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case runs once as an output-only interface and once as an input-only one. The
        // selector for the other side must not exist.
        for (const bool outputSide : {true, false})
        {
            SCOPED_TRACE(outputSide ? "output" : "input");
            // Ports given as the first argument become outputs and as the second become inputs, so
            // each side sees the same names.
            VirtualMidiPortLayer layer(outputSide ? testsupport::virtualPorts(c.ports)
                                                  : testsupport::virtualPorts({}, c.ports));
            MidiInterfaceClass midi(outputSide, !outputSide, layer);
            settle();

            auto* selector = findSelector(midi, outputSide ? "Output Selector" : "Input Selector");
            ASSERT_NE(selector, nullptr);
            EXPECT_EQ(findSelector(midi, outputSide ? "Input Selector" : "Output Selector"), nullptr);
            EXPECT_EQ(menuOf(*selector), c.menu);
            EXPECT_EQ(selector->getSelectedId(), c.disconnectedId);
            EXPECT_EQ(selector->getText(), "(Disconnected)");

            auto* caption = findCaptionOf(midi, selector);
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->getText(),
                      outputSide ? "Select an output device:" : "Select an input device:");
            EXPECT_FALSE(caption->isAttachedOnLeft());

            EXPECT_FALSE(midi.isConnected());
            // Constructing and settling must not open any port.
            for (int i = 0; i < c.ports.size(); ++i)
                EXPECT_EQ(layer.getOutputOpenCount(i), 0);
        }
    }
}

TEST(MidiInterfaceSelectors, LayoutFollowsTheSelectorsShown)
{
    struct Case
    {
        bool hasOutput, hasInput;
        juce::Rectangle<int> output, input;
        int preferredHeight;
    };
    // Each shown selector takes a 50-pixel band with the box 20 pixels down, leaving room for the
    // caption above. With both shown, the input band starts at 50, so its box sits at y 70 and the
    // height is 100. With one or none shown, the height stays 50.
    const std::vector<Case> cases = {
        {true, true, {0, 20, 300, 30}, {0, 70, 300, 30}, 100},
        {true, false, {0, 20, 300, 30}, {}, 50},
        {false, true, {}, {0, 20, 300, 30}, 50},
        {false, false, {}, {}, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(int(c.hasOutput)) + "/" + juce::String(int(c.hasInput)));
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {"Beta"}));
        MidiInterfaceClass midi(c.hasOutput, c.hasInput, layer);
        // The bounds come from the preferred height, so the checked rectangles depend on resized()
        // using that height.
        midi.setBounds(0, 0, 300, midi.getPreferredHeight());
        EXPECT_EQ(midi.getPreferredHeight(), c.preferredHeight);

        auto* output = findSelector(midi, "Output Selector");
        auto* input = findSelector(midi, "Input Selector");
        EXPECT_EQ(output != nullptr, c.hasOutput);
        EXPECT_EQ(input != nullptr, c.hasInput);
        if (output != nullptr)
        {
            EXPECT_EQ(output->getBounds(), c.output);
        }
        if (input != nullptr)
        {
            EXPECT_EQ(input->getBounds(), c.input);
        }
        EXPECT_FALSE(midi.isConnected());
    }
}

// --- selection ------------------------------------------------------------

TEST(MidiInterfaceSelection, SelectOutputByIdOpensOnlyWhatItNames)
{
    struct Case
    {
        const char* what;
        int firstId; // selected and settled before; 0 for none
        int id;
        juce::String shownText;
        int openIndex; // -1 for none
    };
    // An id with no entry, or zero, leaves the earlier choice shown in the selector while no port
    // stays open. Only a real port id opens exactly that port.
    const std::vector<Case> cases = {
        {"a port", 0, 2, "Beta", 1},
        {"another port", 1, 3, "Gamma", 2},
        {"the disconnected id", 1, 4, "(Disconnected)", -1},
        {"an id no entry has", 1, 9, "Alpha", -1},
        {"zero", 1, 0, "Alpha", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha", "Beta", "Gamma"}));
        MidiInterfaceClass midi(true, false, layer);
        auto* selector = findSelector(midi, "Output Selector");
        if (c.firstId != 0)
            midi.selectOutputById(c.firstId);
        settle();
        // Created after settling, so reports from construction and from the first selection are
        // not counted.
        ChangeCounter changes(midi);

        midi.selectOutputById(c.id);

        // Opened at once, before any message is handled.
        EXPECT_EQ(midi.isConnected(), c.openIndex >= 0);
        // Only the port that was named may be open; every other index must be closed.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layer.isOutputOpen(i), i == c.openIndex) << "port " << i;
        if (c.openIndex >= 0)
        {
            EXPECT_EQ(layer.getOutputOpenCount(c.openIndex), 1);
        }
        EXPECT_EQ(selector->getText(), c.shownText);

        // Waits up to 5 seconds for the change message, which arrives only through the message
        // loop.
        EXPECT_TRUE(runMessageLoopUntil([&] { return changes.count > 0; }, 5000));
        settle();
        EXPECT_EQ(changes.fromOthers, 0);
        EXPECT_EQ(selector->getText(), c.shownText);
        EXPECT_EQ(midi.isConnected(), c.openIndex >= 0);
        // The selector's later report opens the same port once more.
        if (c.openIndex >= 0)
        {
            EXPECT_EQ(layer.getOutputOpenCount(c.openIndex), 2);
        }
    }
}

TEST(MidiInterfaceSelection, ChoosingAnEntryInTheSelectorOpensOrClosesItsPort)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha", "Beta"}));
    MidiInterfaceClass midi(true, false, layer);
    settle();
    ChangeCounter changes(midi);
    auto* selector = findSelector(midi, "Output Selector");

    // A synchronous notification calls comboBoxChanged before setSelectedId returns, so the port
    // is already open on the next line.
    selector->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(midi.isConnected());
    EXPECT_TRUE(layer.isOutputOpen(0));

    // Choosing the open entry again reopens it.
    midi.comboBoxChanged(selector);
    EXPECT_EQ(layer.getOutputOpenCount(0), 2);
    EXPECT_TRUE(layer.isOutputOpen(0));

    // With two ports, id 3 is the disconnected entry, which closes the open port.
    selector->setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FALSE(midi.isConnected());
    EXPECT_FALSE(layer.isOutputOpen(0));
    EXPECT_TRUE(runMessageLoopUntil([&] { return changes.count > 0; }, 5000));
}

TEST(MidiInterfaceSelection, SelectingASideThatIsNotShownDoesNothing)
{
    {
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {"Beta"}));
        MidiInterfaceClass midi(true, false, layer);
        midi.selectOutputById(1);
        settle();
        ChangeCounter changes(midi);
        midi.selectInputById(1);
        runMessageLoopFor(200);
        EXPECT_EQ(changes.count, 0);
        EXPECT_TRUE(midi.isConnected());
        EXPECT_EQ(findSelector(midi, "Input Selector"), nullptr);
    }
    {
        // Input-only interface: selecting an output must not open the output port.
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {"Beta"}));
        MidiInterfaceClass midi(false, true, layer);
        settle();
        ChangeCounter changes(midi);
        midi.selectOutputById(1);
        runMessageLoopFor(200);
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(layer.getOutputOpenCount(0), 0);
    }
}

TEST(MidiInterfaceSelection, BothSidesMustBeOpenToBeConnected)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {"Beta"}));
    // Connection needs both sides open. With one port per side, output id 2 is the disconnected
    // entry and drops the connection again.
    MidiInterfaceClass midi(true, true, layer);
    midi.selectOutputById(1);
    EXPECT_FALSE(midi.isConnected());
    midi.selectInputById(1);
    EXPECT_TRUE(midi.isConnected());
    midi.selectOutputById(2);
    EXPECT_FALSE(midi.isConnected());
    settle();
}

TEST(MidiInterfaceSelection, APortThatFailsToOpenStaysShownButNotConnected)
{
    // A name starting with "!" gives a port that fails to open. The menu lists it without the "!",
    // so it shows as "Busy".
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha", "!Busy"}, {"!Broken"}));
    MidiInterfaceClass midi(true, true, layer);
    settle();
    auto* output = findSelector(midi, "Output Selector");
    auto* input = findSelector(midi, "Input Selector");
    EXPECT_EQ(menuOf(*output), (std::vector<std::string>{"3:(Disconnected)", "---", "1:Alpha", "2:Busy"}));
    ChangeCounter changes(midi);

    midi.selectOutputById(2);
    midi.selectInputById(1);
    EXPECT_EQ(output->getText(), "Busy");
    EXPECT_EQ(input->getText(), "Broken");
    EXPECT_FALSE(midi.isConnected());
    EXPECT_TRUE(runMessageLoopUntil([&] { return changes.count > 0; }, 5000));
    settle();
    EXPECT_EQ(output->getText(), "Busy");
    EXPECT_FALSE(midi.isConnected());

    // With neither side open, reads return nothing and the send fails without ever beginning on
    // the busy port.
    std::uint8_t buffer[8];
    EXPECT_EQ(midi.readBytes(buffer, 8), 0);
    const std::uint8_t message[] = {0xF0, 0x7D, 0x01, 0xF7};
    EXPECT_EQ(midi.sendBytes(message, 4), MidiInterfaceClass::sendFailed);
    EXPECT_EQ(layer.getSendsBegun(1), 0);
}

TEST(MidiInterfaceSelection, ClosePortsClosesBothSidesWithoutAChangeMessage)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {"Beta"}));
    MidiInterfaceClass midi(true, true, layer);
    midi.selectOutputById(1);
    midi.selectInputById(1);
    settle();
    ASSERT_TRUE(midi.isConnected());
    ChangeCounter changes(midi);

    midi.closePorts();
    EXPECT_FALSE(midi.isConnected());
    EXPECT_FALSE(layer.isOutputOpen(0));
    // Once the input is closed, the layer refuses delivery to it.
    EXPECT_FALSE(layer.deliverToInput(0, juce::MidiMessage(0x90, 60, 100)));
    runMessageLoopFor(200);
    EXPECT_EQ(changes.count, 0);
    midi.closePorts(); // twice is harmless
}

// --- sending --------------------------------------------------------------

TEST(MidiInterfaceSend, WithoutAnOpenPortNothingIsSentAndTheSendFails)
{
    // The third argument paces the ports: at 31250 bits per second and 10 bits per byte, 3125
    // bytes pass each second, so 1000 bytes take 320 ms. The 160 ms bound shows the failing send
    // returns without waiting on the wire.
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha", "Beta"}, {}, 31250));
    MidiInterfaceClass midi(true, false, layer);
    const std::vector<std::uint8_t> message(1000, 0x11);

    const auto began = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ(midi.sendBytes(message.data(), 1000), MidiInterfaceClass::sendFailed);
    // 1000 bytes would take 320 ms on the wire.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - began, 160.0);
    EXPECT_EQ(layer.getSendsBegun(0) + layer.getSendsBegun(1), 0);

    // With two ports, id 3 is the disconnected entry.
    midi.selectOutputById(3); // disconnected
    EXPECT_EQ(midi.sendBytes(message.data(), 1000), MidiInterfaceClass::sendFailed);
    EXPECT_EQ(layer.getSendsBegun(0) + layer.getSendsBegun(1), 0);
    settle();
}

TEST(MidiInterfaceSend, SendsTheBytesWholeToTheSelectedPort)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha", "Beta"}));
    MidiInterfaceClass midi(true, false, layer);
    midi.selectOutputById(2);
    settle();

    const std::uint8_t first[] = {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7};
    const std::uint8_t second[] = {0xF0, 0x00, 0x20, 0x33, 0x7F, 0x00, 0xF7};
    // A successful send returns 0. A zero-length send also returns 0 but records nothing, so only
    // two messages reach port 1.
    EXPECT_EQ(midi.sendBytes(first, 6), 0);
    EXPECT_EQ(midi.sendBytes(second, 7), 0);
    EXPECT_EQ(midi.sendBytes(second, 0), 0);

    const auto sent = layer.getSentMessages(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(toVector(sent[0]), (std::vector<std::uint8_t>{0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}));
    EXPECT_EQ(toVector(sent[1]), (std::vector<std::uint8_t>{0xF0, 0x00, 0x20, 0x33, 0x7F, 0x00, 0xF7}));
    EXPECT_TRUE(layer.getSentMessages(0).empty());
}

namespace
{
// The three ways a test can close an open output while a send is in flight.
enum class CloseBy
{
    selectingDisconnected,
    closePorts,
    destroying
};

const char* describe(CloseBy way)
{
    switch (way)
    {
    case CloseBy::selectingDisconnected:
        return "selecting (Disconnected)";
    case CloseBy::closePorts:
        return "closePorts";
    case CloseBy::destroying:
        return "destroying the interface";
    }
    return "";
}

// Takes the owning pointer by reference so that destroying resets the caller's pointer. With one
// port, id 2 is the disconnected entry.
void closeThePort(std::unique_ptr<MidiInterfaceClass>& midi, CloseBy way)
{
    switch (way)
    {
    case CloseBy::selectingDisconnected:
        midi->selectOutputById(2);
        break;
    case CloseBy::closePorts:
        midi->closePorts();
        break;
    case CloseBy::destroying:
        midi.reset();
        break;
    }
}
} // namespace

TEST(MidiInterfaceSend, ClosingWaitsForASendInProgress)
{
    for (const auto way : {CloseBy::selectingDisconnected, CloseBy::closePorts, CloseBy::destroying})
    {
        SCOPED_TRACE(describe(way));
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Alpha"}, {}, 31250));
        auto midi = std::make_unique<MidiInterfaceClass>(true, false, layer);
        midi->selectOutputById(1);
        settle();

        // F0 at the front and F7 at the back make the block one whole system-exclusive message.
        std::vector<std::uint8_t> message(1000, 0x55); // 320 ms on the wire
        message.front() = 0xF0;
        message.back() = 0xF7;
        std::atomic<bool> sendReturned{false};
        // The sender thread uses a raw pointer so it never touches the unique_ptr, which
        // closeThePort may reset.
        auto* interface = midi.get();
        std::thread sender(
            [&]
            {
                interface->sendBytes(message.data(), static_cast<std::int32_t>(message.size()));
                sendReturned = true;
            });
        // The close starts only after the send has begun, so it lands while the bytes are still on
        // the wire.
        ASSERT_TRUE(runMessageLoopUntil([&] { return layer.getSendsBegun(0) == 1; }, 5000));

        closeThePort(midi, way);

        // The message left whole before the port went away.
        EXPECT_FALSE(layer.isOutputOpen(0));
        const auto sent = layer.getSentMessages(0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(toVector(sent[0]), message);
        sender.join();
        EXPECT_TRUE(sendReturned);
        // After destroying there is no interface left to ask.
        if (midi != nullptr)
        {
            EXPECT_FALSE(midi->isConnected());
            EXPECT_EQ(midi->sendBytes(message.data(), 10), MidiInterfaceClass::sendFailed);
            // The failed send after closing must not have begun a second send on the port.
            EXPECT_EQ(layer.getSendsBegun(0), 1);
        }
        settle();
    }
}

TEST(MidiInterfaceSend, ClosingCancelsAStalledSend)
{
    for (const auto way : {CloseBy::selectingDisconnected, CloseBy::closePorts, CloseBy::destroying})
    {
        SCOPED_TRACE(describe(way));
        auto options = testsupport::virtualPorts({"Alpha"});
        // From the second send on, the virtual port never takes the message, so that send blocks.
        options.stallFrom = 2;
        VirtualMidiPortLayer layer(options);
        auto midi = std::make_unique<MidiInterfaceClass>(true, false, layer);
        midi->selectOutputById(1);
        settle();

        const std::uint8_t first[] = {0xF0, 0x01, 0xF7};
        const std::uint8_t second[] = {0xF0, 0x02, 0xF7};
        std::atomic<bool> sendReturned{false};
        auto* interface = midi.get();
        std::thread sender(
            [&]
            {
                interface->sendBytes(first, 3);
                interface->sendBytes(second, 3);
                sendReturned = true;
            });
        // Both sends must have begun. The 200 ms pause then shows the second one is stuck rather
        // than slow.
        ASSERT_TRUE(runMessageLoopUntil([&] { return layer.getSendsBegun(0) == 2; }, 5000));
        runMessageLoopFor(200);
        EXPECT_FALSE(sendReturned) << "the second send should stall";

        closeThePort(midi, way);

        // Closing must wake the stalled sender. Only the first message was ever delivered.
        EXPECT_TRUE(runMessageLoopUntil([&] { return sendReturned.load(); }, 5000));
        sender.join();
        EXPECT_FALSE(layer.isOutputOpen(0));
        const auto sent = layer.getSentMessages(0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(toVector(sent[0]), (std::vector<std::uint8_t>{0xF0, 0x01, 0xF7}));
        settle();
    }
}

TEST(MidiInterfaceSend, AStallLimitFailsASendTheDeviceNeverTakes)
{
    auto options = testsupport::virtualPorts({"Alpha"});
    options.stallFrom = 2;
    VirtualMidiPortLayer layer(options);
    MidiInterfaceClass midi(true, false, layer);
    // With a 400 ms limit, the stalled second send gives up on its own. The 10 second bound
    // catches a limit that never fires.
    midi.setStallLimit(std::chrono::milliseconds(400));
    midi.selectOutputById(1);
    settle();

    const std::uint8_t first[] = {0xF0, 0x01, 0xF7};
    const std::uint8_t second[] = {0xF0, 0x02, 0xF7};
    EXPECT_EQ(midi.sendBytes(first, 3), 0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(midi.sendBytes(second, 3), MidiInterfaceClass::sendFailed);
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, std::chrono::milliseconds(400)) << "gave up before the limit";
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(layer.getSentMessages(0).size(), 1u);
    settle();
}

// --- receiving ------------------------------------------------------------

namespace
{
/** The byte the test feeds as number i. */
std::uint8_t fedByte(int i)
{
    // Multiplying by odd 7 makes any 256 consecutive numbers give 256 different bytes, so a byte
    // read from the wrong position is caught. For example, number 0 gives 3 and number 40 gives
    // 283 & 255 = 27.
    return static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
}

// Delivers the bytes as one message and fails the test if the layer refuses it, as it does when no
// input is open. ASSERT here returns only from this helper.
void feed(VirtualMidiPortLayer& layer, int from, int count)
{
    std::vector<std::uint8_t> bytes;
    for (int i = from; i < from + count; ++i)
        bytes.push_back(fedByte(i));
    ASSERT_TRUE(layer.deliverToInput(0, juce::MidiMessage(bytes.data(), count)));
}
} // namespace

TEST(MidiInterfaceReceive, RingKeepsWhatArrivedSinceTheLastRead)
{
    struct Case
    {
        int arrived;
        int firstKept; // number of the oldest byte still readable
        int kept;
    };
    // 256 bytes in a row overwrite everything: the positions meet again.
    const std::vector<Case> cases = {{4, 0, 4}, {10, 0, 10}, {255, 0, 255}, {256, 0, 0}, {300, 256, 44}};
    // The ring holds 256 positions. 256 bytes bring the write position back to the read position,
    // so it reads as empty. 300 bytes leave 300 - 256 = 44, starting at byte number 256.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrived);
        VirtualMidiPortLayer layer(testsupport::virtualPorts({}, {"In"}));
        MidiInterfaceClass midi(false, true, layer);
        midi.selectInputById(1);
        settle();
        // Feeds in messages of at most 100 bytes. For 300 bytes these are 0–99, 100–199 and
        // 200–299.
        for (int from = 0; from < c.arrived; from += 100)
            feed(layer, from, std::min(100, c.arrived - from));

        std::vector<std::uint8_t> read(512, 0);
        // The buffer is larger than the ring, so one read returns everything kept. The second read
        // must find the ring empty.
        ASSERT_EQ(midi.readBytes(read.data(), 512), c.kept);
        for (int i = 0; i < c.kept; ++i)
            ASSERT_EQ(read[static_cast<std::size_t>(i)], fedByte(c.firstKept + i)) << "byte " << i;
        EXPECT_EQ(midi.readBytes(read.data(), 512), 0);
    }
}

TEST(MidiInterfaceReceive, ReadsInPiecesOldestFirst)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({}, {"In"}));
    MidiInterfaceClass midi(false, true, layer);
    std::uint8_t buffer[64];
    EXPECT_EQ(midi.readBytes(buffer, 64), 0); // no input open yet
    midi.selectInputById(1);

    // 250 bytes, then 40 read, leave 210. Twenty more make 230, and the last of them pass the end
    // of the ring.
    feed(layer, 0, 250);
    EXPECT_EQ(midi.readBytes(buffer, 0), 0);
    EXPECT_EQ(midi.readBytes(buffer, 40), 40);
    EXPECT_EQ(buffer[0], fedByte(0));
    EXPECT_EQ(buffer[39], fedByte(39));
    // Wraps around the end of the ring.
    feed(layer, 250, 20);
    std::vector<std::uint8_t> rest(300, 0);
    ASSERT_EQ(midi.readBytes(rest.data(), 300), 230);
    for (int i = 0; i < 230; ++i)
        ASSERT_EQ(rest[static_cast<std::size_t>(i)], fedByte(40 + i)) << "byte " << i;

    midi.selectInputById(2); // disconnected
    // After switching to disconnected, the layer refuses delivery, so nothing can reach the ring.
    EXPECT_FALSE(layer.deliverToInput(0, juce::MidiMessage(0x90, 60, 100)));
    EXPECT_EQ(midi.readBytes(buffer, 64), 0);
    settle();
}

TEST(MidiInterfaceReceive, AReaderOnAnotherThreadGetsEveryByteInOrder)
{
    VirtualMidiPortLayer layer(testsupport::virtualPorts({}, {"In"}));
    MidiInterfaceClass midi(false, true, layer);
    midi.selectInputById(1);
    settle();

    // The reader checks every byte against its expected number and publishes how many it has
    // taken. Its 37-byte buffer is an odd size, so reads split the 4-byte messages. The 20 second
    // deadlines end a stuck run instead of hanging.
    constexpr int total = 20000;
    std::atomic<int> consumed{0};
    std::atomic<bool> readerFailed{false};
    std::thread reader(
        [&]
        {
            std::uint8_t buffer[37];
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            int next = 0;
            while (next < total && juce::Time::getMillisecondCounter() < deadline)
            {
                const int got = midi.readBytes(buffer, sizeof(buffer));
                for (int i = 0; i < got; ++i, ++next)
                    if (buffer[i] != fedByte(next))
                        readerFailed = true;
                consumed = next;
                if (got == 0)
                    std::this_thread::yield();
            }
        });

    // Plays the MIDI input thread, staying within the ring's size.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // The feeder waits while more than 200 bytes are unread, so at most 204 are ever pending. That
    // stays below the 256 at which the ring would overwrite or read as empty.
    for (int i = 0; i < total && juce::Time::getMillisecondCounter() < deadline; i += 4)
    {
        while (i - consumed.load() > 200 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        const std::uint8_t bytes[] = {fedByte(i), fedByte(i + 1), fedByte(i + 2), fedByte(i + 3)};
        layer.deliverToInput(0, juce::MidiMessage(bytes, 4));
    }
    reader.join();
    // Every byte must have been taken, not just those read before a deadline.
    EXPECT_EQ(consumed.load(), total);
    EXPECT_FALSE(readerFailed);
}
