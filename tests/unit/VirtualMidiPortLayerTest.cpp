/*
 * Exercises VirtualMidiPortLayer, which lists named ports and acts out sending to them: it writes
 * each sent message to a .syx file with a timing log, blocks for the wire time at a chosen bit
 * rate, fails or stalls from a chosen message on, feeds inputs through deliverToInput and can
 * return bytes through a loopback that alters them. The environment tests set
 * DAVIRODIR_VIRTUAL_MIDI_ variables through EnvironmentOverride and check that
 * MidiPortLayer::createFromEnvironment picks the system layer when they are all removed and
 * otherwise a virtual layer built from them. readLog and readBytesOf read capture files back,
 * elapsedMsOf times a send, and sysexOfSize builds messages.
 */
#include "device/virtual/VirtualMidiPortLayer.h"
#include "device/MidiInterfaceClass.h"
#include "device/RawMidiListener.h"
#include "device/system/SystemMidiPortLayer.h"

#include "TestSupport.h"
#include "VirtualPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <vector>

namespace
{
// One line of a capture log: when a message started and ended on the wire, in milliseconds, and
// how many bytes it had.
struct LogLine
{
    double startMs, endMs;
    int bytes;
};

/** Parses "<start>\t<end>\t<bytes>" lines, both times with exactly three decimals. */
std::vector<LogLine> readLog(const juce::File& file)
{
    // Static so the pattern is compiled once; anchored so a line with extra fields or another
    // number of decimals fails to match.
    static const std::regex line(R"(^(\d+\.\d{3})\t(\d+\.\d{3})\t(\d+)$)");
    std::vector<LogLine> lines;
    juce::StringArray text;
    file.readLines(text);
    // Blank lines, such as the one a trailing newline leaves, are skipped rather than reported.
    text.removeEmptyStrings();
    for (const auto& entry : text)
    {
        std::smatch match;
        const auto s = entry.toStdString();
        if (!std::regex_match(s, match, line))
        {
            // A malformed line fails the test but parsing goes on, so the returned count is one
            // short.
            ADD_FAILURE() << "bad log line: " << s;
            continue;
        }
        lines.push_back({std::stod(match[1]), std::stod(match[2]), std::stoi(match[3])});
    }
    return lines;
}

std::vector<std::uint8_t> readBytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    // A file that cannot be read leaves the block empty, giving an empty vector.
    return {bytes, bytes + block.getSize()};
}

double elapsedMsOf(const std::function<void()>& action)
{
    // High-resolution millisecond counter as a double, so sub-millisecond wire times can be
    // compared.
    const auto began = juce::Time::getMillisecondCounterHiRes();
    action();
    return juce::Time::getMillisecondCounterHiRes() - began;
}

std::vector<std::uint8_t> sysexOfSize(int size, std::uint8_t fill)
{
    // Callers pass a size of at least 2 so that F0 and F7 fall on different bytes; the fill byte
    // takes every byte between.
    std::vector<std::uint8_t> message(static_cast<std::size_t>(size), fill);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

/** Sets (or, with no value, removes) environment variables and restores them. */
class EnvironmentOverride
{
public:
    explicit EnvironmentOverride(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values)
        {
            // The old value is copied into a string before setenv or unsetenv can change what
            // getenv pointed to.
            const char* old = std::getenv(name.c_str());
            // An unset variable is saved as nullopt so the destructor removes it rather than
            // setting it to empty.
            saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            apply(name, value);
        }
    }
    ~EnvironmentOverride()
    {
        // Puts back every variable the constructor touched, including ones it removed.
        for (const auto& [name, value] : saved)
            apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved;
};

// Each of these is removed for a test that wants no virtual ports; other variables are left as the
// process has them.
const std::map<std::string, std::optional<std::string>> noVirtualPorts = {
    {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_CAPTURE", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_BAUD", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_FAIL_FROM", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_STALL_FROM", std::nullopt},
    {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", std::nullopt},
};

std::map<std::string, std::optional<std::string>>
withVariables(const std::map<std::string, std::optional<std::string>>& values)
{
    // Starting from all removed means a variable a case does not name is cleared rather than
    // inherited from the caller's environment.
    auto all = noVirtualPorts;
    for (const auto& [name, value] : values)
        all[name] = value;
    return all;
}
} // namespace

// --- capture --------------------------------------------------------------

TEST(VirtualMidiCapture, WritesEveryMessageAndItsTimes)
{
    testsupport::TemporaryDirectory dir;
    // Two outputs at 31250 bit/s; only the first is opened, so Other must get no capture file.
    auto options = testsupport::virtualPorts({"Zodeduri Port", "Other"}, {}, 31250);
    options.captureDirectory = dir.get();
    VirtualMidiPortLayer layer(options);
    auto port = layer.openOutput(0);
    ASSERT_NE(port, nullptr);

    const std::uint8_t first[] = {0xF0, 0x7D, 0x01, 0xF7};
    const std::uint8_t second[] = {0xF0, 0x00, 0x20, 0x33, 0x10, 0x7F, 0xF7};
    const auto third = sysexOfSize(100, 0x2A);
    EXPECT_TRUE(port->send(first, 4));
    EXPECT_TRUE(port->send(second, 7));
    EXPECT_TRUE(port->send(third.data(), 100));

    // Flushed per message: readable while the port is still open.
    const auto syx = dir.file("Zodeduri Port.syx");
    const auto log = dir.file("Zodeduri Port.log");
    std::vector<std::uint8_t> expected = {0xF0, 0x7D, 0x01, 0xF7, 0xF0, 0x00, 0x20, 0x33, 0x10, 0x7F, 0xF7};
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(readBytesOf(syx), expected);

    const auto lines = readLog(log);
    ASSERT_EQ(lines.size(), 3u);
    // Wire time at 31250 bit/s is 0.32 ms a byte; the log rounds to 0.001 ms.
    const double wireMs[] = {1.28, 2.24, 32.0};
    const int sizes[] = {4, 7, 100};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].bytes, sizes[i]);
        // The lower bound allows 0.002 ms for the log's rounding to three decimals; the upper
        // bound is loose.
        EXPECT_GE(lines[i].endMs - lines[i].startMs, wireMs[i] - 0.002);
        EXPECT_LT(lines[i].endMs - lines[i].startMs, wireMs[i] + 1000.0);
        if (i > 0)
        {
            // Messages never overlap: each starts no earlier than the one before ended.
            EXPECT_GE(lines[i].startMs, lines[i - 1].endMs);
        }
    }
    // A first start below one second shows the log's times count from a recent point, not from an
    // absolute clock.
    EXPECT_LT(lines[0].startMs, 1000.0);
    EXPECT_FALSE(dir.file("Other.syx").exists());

    // Opening again starts both files afresh.
    port.reset();
    port = layer.openOutput(0);
    EXPECT_EQ(syx.getSize(), 0);
    EXPECT_EQ(log.getSize(), 0);
    EXPECT_TRUE(port->send(first, 4));
    EXPECT_EQ(readBytesOf(syx), (std::vector<std::uint8_t>{0xF0, 0x7D, 0x01, 0xF7}));
    EXPECT_EQ(readLog(log).size(), 1u);
}

TEST(VirtualMidiCapture, CreatesAMissingDirectoryAndKeepsSlashesOutOfNames)
{
    testsupport::TemporaryDirectory dir;
    // A bit rate of 0 means sends do not wait for any wire time.
    auto options = testsupport::virtualPorts({"USB/MIDI 1"}, {}, 0);
    // Neither directory exists yet; opening the port must create both.
    options.captureDirectory = dir.file("deeper/captures");
    VirtualMidiPortLayer layer(options);
    auto port = layer.openOutput(0);
    const std::uint8_t message[] = {0xF0, 0x01, 0xF7};
    ASSERT_TRUE(port->send(message, 3));
    EXPECT_EQ(readBytesOf(dir.file("deeper/captures/USB_MIDI 1.syx")),
              (std::vector<std::uint8_t>{0xF0, 0x01, 0xF7}));
}

// Capture files are named alike on every system, so none may hold what Windows refuses.
TEST(VirtualMidiCapture, NamesCaptureFilesWithoutWhatWindowsRefuses)
{
    struct Case
    {
        const char* port;
        const char* file;
    };
    // Backslash, colon and each of * ? " < > | become an underscore; the UTF-8 bytes of a
    // non-ASCII letter stay as they are.
    const Case cases[] = {
        {"A\\B", "A_B"},
        {"Out: 1", "Out_ 1"},
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"Z\xc3\xb6"
         "deduri Win",
         "Z\xc3\xb6"
         "deduri Win"}, // not ASCII, kept as it is
    };
    for (const auto& c : cases)
    {
        testsupport::TemporaryDirectory dir;
        auto options = testsupport::virtualPorts({juce::String::fromUTF8(c.port)}, {}, 0);
        options.captureDirectory = dir.get();
        VirtualMidiPortLayer layer(options);
        auto port = layer.openOutput(0);
        const std::uint8_t message[] = {0xF0, 0x02, 0xF7};
        ASSERT_TRUE(port->send(message, 3)) << c.port;
        EXPECT_EQ(readBytesOf(dir.file(juce::String::fromUTF8(c.file) + ".syx")),
                  (std::vector<std::uint8_t>{0xF0, 0x02, 0xF7}))
            << c.port;
        // Exactly the .syx and the .log, so no file was made under another spelling of the name.
        EXPECT_EQ(dir.get().getNumberOfChildFiles(juce::File::findFiles), 2) << c.port;
    }
}

// --- wire time --------------------------------------------------------------

TEST(VirtualMidiWireTime, ASendBlocksForTheMessagesWireTime)
{
    struct Case
    {
        int bitsPerSecond;
        int bytes;
        double atLeastMs;
    };
    // At 9600 bit/s, 96 bytes of 10 bits are 960 bits, or 100 ms.
    const std::vector<Case> cases = {
        {31250, 1000, 320.0}, // 10 bits a byte: 0.32 ms each
        {9600, 96, 100.0},
        {0, 10000, 0.0}, // would be 3200 ms at MIDI speed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bitsPerSecond);
        VirtualMidiPortLayer layer(testsupport::virtualPorts({"Out"}, {}, c.bitsPerSecond));
        auto port = layer.openOutput(0);
        const auto message = sysexOfSize(c.bytes, 0x01);
        bool sent = false;
        const double took = elapsedMsOf([&] { sent = port->send(message.data(), c.bytes); });
        EXPECT_TRUE(sent);
        // Half a millisecond of slack below for timer granularity, a wide margin above.
        EXPECT_GE(took, c.atLeastMs - 0.5);
        EXPECT_LT(took, c.atLeastMs + 1500.0);
    }
}

// --- faults ---------------------------------------------------------------

TEST(VirtualMidiFaults, SendsFailFromTheChosenMessageOn)
{
    testsupport::TemporaryDirectory dir;
    auto options = testsupport::virtualPorts({"Out"}, {}, 31250);
    options.captureDirectory = dir.get();
    // failFrom 3: the first two sends go through and the third and later ones fail.
    options.failFrom = 3;
    VirtualMidiPortLayer layer(options);
    auto port = layer.openOutput(0);

    const auto message = sysexOfSize(1000, 0x33); // 320 ms on the wire
    for (int number = 1; number <= 5; ++number)
    {
        SCOPED_TRACE(number);
        bool sent = false;
        const double took = elapsedMsOf([&] { sent = port->send(message.data(), 1000); });
        EXPECT_EQ(sent, number < 3);
        if (number >= 3)
        {
            // A failing send returns in under half of the 320 ms wire time, so it does not wait
            // out the message.
            EXPECT_LT(took, 160.0);
        }
    }
    // getSendsBegun counts failed attempts too, while getSentMessages, the capture file and the
    // log hold only the two that succeeded.
    EXPECT_EQ(layer.getSendsBegun(0), 5);
    EXPECT_EQ(layer.getSentMessages(0).size(), 2u);
    EXPECT_EQ(dir.file("Out.syx").getSize(), 2000);
    EXPECT_EQ(readLog(dir.file("Out.log")).size(), 2u);

    // The count starts again with each opening.
    port.reset();
    port = layer.openOutput(0);
    // After reopening, the first send succeeds again; 10 bytes are enough since only the send's
    // result is checked.
    EXPECT_TRUE(port->send(message.data(), 10));
}

TEST(VirtualMidiFaults, AStallEndsWhenCancelledAndLaterSendsDoNotStall)
{
    auto options = testsupport::virtualPorts({"Out"}, {}, 0);
    // stallFrom 1 with no wire time: the very first send blocks.
    options.stallFrom = 1;
    VirtualMidiPortLayer layer(options);
    auto port = layer.openOutput(0);
    const std::uint8_t message[] = {0xF0, 0x01, 0xF7};

    std::atomic<bool> returned{false};
    std::atomic<bool> result{true};
    std::thread sender(
        [&]
        {
            result = port->send(message, 3);
            returned = true;
        });
    // Waits until the send has begun, then 200 ms more to show it stays blocked.
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return layer.getSendsBegun(0) == 1; }, 5000));
    testsupport::runMessageLoopFor(200);
    EXPECT_FALSE(returned);

    // Called from the test thread while the sender is blocked; the stalled send then returns
    // false.
    port->cancelStalledSend();
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return returned.load(); }, 5000));
    sender.join();
    EXPECT_FALSE(result);
    // After a cancel, a later send returns false at once instead of stalling, and nothing counts
    // as sent.
    EXPECT_FALSE(port->send(message, 3));
    EXPECT_TRUE(layer.getSentMessages(0).empty());
}

TEST(VirtualMidiPorts, AMarkedNameIsListedPlainAndDoesNotOpen)
{
    VirtualMidiPortLayer::Options options;
    // A leading ! is dropped from the listed name, and that port cannot be opened.
    options.outputNames = {"Alpha", "!Busy"};
    options.inputNames = {"!Broken", "Keys"};
    VirtualMidiPortLayer layer(options);
    EXPECT_EQ(layer.getOutputNames(), juce::StringArray({"Alpha", "Busy"}));
    EXPECT_EQ(layer.getInputNames(), juce::StringArray({"Broken", "Keys"}));
    EXPECT_NE(layer.openOutput(0), nullptr);
    // Index 1 is the marked Busy; 2 and -1 are out of range.
    EXPECT_EQ(layer.openOutput(1), nullptr);
    EXPECT_EQ(layer.openOutput(2), nullptr);
    EXPECT_EQ(layer.openOutput(-1), nullptr);
    EXPECT_EQ(layer.openInput(0, nullptr), nullptr);
    EXPECT_NE(layer.openInput(1, nullptr), nullptr);
    EXPECT_EQ(layer.openInput(2, nullptr), nullptr);
}

TEST(VirtualMidiPorts, AnInputDeliversOnlyWhileStarted)
{
    struct Recorder : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            sources.push_back(source);
            messages.push_back(message);
        }
        std::vector<juce::MidiInput*> sources;
        std::vector<juce::MidiMessage> messages;
    } recorder;

    VirtualMidiPortLayer::Options options;
    options.inputNames = {"Keys"};
    VirtualMidiPortLayer layer(options);
    const juce::MidiMessage noteOn(0x90, 60, 100);
    // deliverToInput returns true only while the port is open and started and the index names it,
    // so of all these calls only one delivery reaches the recorder.
    EXPECT_FALSE(layer.deliverToInput(0, noteOn)); // not open

    auto port = layer.openInput(0, &recorder);
    EXPECT_FALSE(layer.deliverToInput(0, noteOn)); // not started
    port->start();
    EXPECT_TRUE(layer.deliverToInput(0, noteOn));
    EXPECT_FALSE(layer.deliverToInput(1, noteOn));
    port->stop();
    EXPECT_FALSE(layer.deliverToInput(0, noteOn));
    port->start();
    // Destroying a started port also stops delivery.
    port.reset();
    EXPECT_FALSE(layer.deliverToInput(0, noteOn));

    ASSERT_EQ(recorder.messages.size(), 1u);
    // Virtual deliveries pass a null source pointer.
    EXPECT_EQ(recorder.sources[0], nullptr);
    ASSERT_EQ(recorder.messages[0].getRawDataSize(), 3);
    EXPECT_EQ(recorder.messages[0].getRawData()[0], 0x90);
    EXPECT_EQ(recorder.messages[0].getRawData()[1], 60);
    EXPECT_EQ(recorder.messages[0].getRawData()[2], 100);
}

// --- environment --------------------------------------------------------------

TEST(VirtualMidiEnvironment, WithoutVariablesTheSystemsPortsAreUsed)
{
    EnvironmentOverride environment(noVirtualPorts);
    auto layer = MidiPortLayer::createFromEnvironment();
    EXPECT_NE(dynamic_cast<SystemMidiPortLayer*>(layer.get()), nullptr);
}

TEST(VirtualMidiEnvironment, VariablesChooseThePorts)
{
    testsupport::TemporaryDirectory dir;
    const auto names = dir.file("outputs.txt");
    // A marked name, a blank line and a name with surrounding spaces: blank lines are dropped and
    // names trimmed.
    ASSERT_TRUE(names.replaceWithText("Zodeduri MIDI\n!Busy\n\n  USB Cable  \n"));
    struct Case
    {
        const char* what;
        std::map<std::string, std::optional<std::string>> variables;
        juce::StringArray outputs, inputs;
    };
    // A variable set to empty still selects the virtual layer, with no ports; semicolons separate
    // names and empty names are dropped; the file wins over the list; a missing file lists no
    // outputs.
    const std::vector<Case> cases = {
        {"outputs only",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Alpha;!Busy;Gamma"}},
         {"Alpha", "Busy", "Gamma"},
         {}},
        {"inputs only", {{"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Keys"}}, {}, {"Keys"}},
        {"set but empty", {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", ""}}, {}, {}},
        {"empty names dropped", {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", ";A;;B C;"}}, {"A", "B C"}, {}},
        {"not ASCII (UTF-8)",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Z\xc3\xb6"
                                             "deduri Win"}},
         {juce::String::fromUTF8("Z\xc3\xb6"
                                 "deduri Win")},
         {}},
        {"single digits",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "0"}, {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "1"}},
         {"0"},
         {"1"}},
        {"names from a file, one a line",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", names.getFullPathName().toStdString()}},
         {"Zodeduri MIDI", "Busy", "USB Cable"},
         {}},
        {"the file wins over the list",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Alpha"},
          {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", names.getFullPathName().toStdString()}},
         {"Zodeduri MIDI", "Busy", "USB Cable"},
         {}},
        {"a missing file lists none",
         {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", dir.file("absent.txt").getFullPathName().toStdString()}},
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EnvironmentOverride environment(withVariables(c.variables));
        auto layer = MidiPortLayer::createFromEnvironment();
        // Every one of these cases must get a virtual layer, even those with no ports.
        ASSERT_NE(dynamic_cast<VirtualMidiPortLayer*>(layer.get()), nullptr);
        EXPECT_EQ(layer->getOutputNames(), c.outputs);
        EXPECT_EQ(layer->getInputNames(), c.inputs);
    }
}

TEST(VirtualMidiEnvironment, VariablesSetCaptureSpeedAndFaults)
{
    testsupport::TemporaryDirectory dir;
    struct Case
    {
        const char* what;
        std::map<std::string, std::optional<std::string>> variables;
        int sendsThatLeave; // of three
        double atLeastMs;   // for the three 500-byte sends
        double below;
    };
    const auto capture = dir.get().getFullPathName().toStdString();
    // Unset or non-numeric BAUD gives 31250 bit/s, so 3 × 500 × 0.32 ms = 480 ms; 15625 bit/s
    // doubles that to 960 ms; with FAIL_FROM 2 only the first send is captured.
    const std::vector<Case> cases = {
        // Three times 500 bytes at 0.32 ms a byte.
        {"default speed", {}, 3, 480.0, 3000.0},
        {"speed not a number", {{"DAVIRODIR_VIRTUAL_MIDI_BAUD", "fast"}}, 3, 480.0, 3000.0},
        {"no wire time", {{"DAVIRODIR_VIRTUAL_MIDI_BAUD", "0"}}, 3, 0.0, 240.0},
        {"half speed", {{"DAVIRODIR_VIRTUAL_MIDI_BAUD", "15625"}}, 3, 960.0, 4000.0},
        {"fail from 2",
         {{"DAVIRODIR_VIRTUAL_MIDI_BAUD", "0"}, {"DAVIRODIR_VIRTUAL_MIDI_FAIL_FROM", "2"}},
         1,
         0.0,
         240.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto variables = c.variables;
        // Each case reopens Out, which truncates Out.syx and Out.log, so the sizes checked count
        // only this case's sends.
        variables["DAVIRODIR_VIRTUAL_MIDI_OUTPUTS"] = "Out";
        variables["DAVIRODIR_VIRTUAL_MIDI_CAPTURE"] = capture;
        EnvironmentOverride environment(withVariables(variables));
        auto layer = MidiPortLayer::createFromEnvironment();
        layer->getOutputNames();
        auto port = layer->openOutput(0);
        ASSERT_NE(port, nullptr);
        const auto message = sysexOfSize(500, 0x44);
        const double took = elapsedMsOf(
            [&]
            {
                for (int i = 0; i < 3; ++i)
                    port->send(message.data(), 500);
            });
        EXPECT_GE(took, c.atLeastMs - 0.5);
        EXPECT_LT(took, c.below);
        EXPECT_EQ(dir.file("Out.syx").getSize(), 500 * c.sendsThatLeave);
        EXPECT_EQ(readLog(dir.file("Out.log")).size(), static_cast<std::size_t>(c.sendsThatLeave));
    }
}

/** Keeps the bytes a virtual input hears, as they came. */
class HeardBytes : public juce::MidiInputCallback, public RawMidiListener
{
public:
    // Nothing is kept from parsed messages; only the raw bytes from rawMidiArrived are compared.
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage&) override {}
    void rawMidiArrived(const std::uint8_t* data, int count) override
    {
        bytes.insert(bytes.end(), data, data + count);
    }
    std::vector<std::uint8_t> bytes;
};

TEST(VirtualMidiEnvironment, TheLoopbackLosesChangesOrDoublesAByteOrOverrunsAsAWeakCable)
{
    struct Case
    {
        const char* loopback;
        int speedPercent, size;
        int lost, changed, doubled; // 1-based byte of the message, 0 for none
    };
    // lose, change and double each take a 1-based byte position; for cable=30, 31 % with 33 bytes
    // is just past both limits, while 32 bytes at 100 % or 40 bytes at 30 % are just within.
    const std::vector<Case> cases = {
        {"1", 100, 40, 0, 0, 0},
        {"lose=3", 100, 40, 3, 0, 0},
        {"change=3", 100, 40, 0, 3, 0},
        {"double=3", 100, 40, 0, 0, 3},
        // A weak cable loses the 20th byte of a message longer than 32 bytes sent faster than it copes with.
        {"cable=30", 100, 40, 20, 0, 0},
        {"cable=30", 31, 33, 20, 0, 0},
        {"cable=30", 100, 32, 0, 0, 0},
        {"cable=30", 30, 40, 0, 0, 0},
        {"cable=30", 25, 600, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.loopback) + " at " + std::to_string(c.speedPercent) + " %, " +
                     std::to_string(c.size) + " bytes");
        // An output and an input both named Cable with no wire time, so the loopback's effect is
        // the only difference between what was sent and what is heard.
        EnvironmentOverride environment(withVariables({{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Cable"},
                                                       {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"},
                                                       {"DAVIRODIR_VIRTUAL_MIDI_BAUD", "0"},
                                                       {"DAVIRODIR_VIRTUAL_MIDI_LOOPBACK", c.loopback}}));
        auto layer = MidiPortLayer::createFromEnvironment();
        layer->getOutputNames();
        HeardBytes heard;
        auto input = layer->openInput(0, &heard);
        ASSERT_NE(input, nullptr);
        input->start();
        auto output = layer->openOutput(0);
        ASSERT_NE(output, nullptr);
        // The speed the weak-cable rule is judged against.
        output->setSpeedPercent(c.speedPercent);
        std::vector<std::uint8_t> message{0xF0};
        // The payload counts up from 1, so a lost, changed or doubled byte is easy to place.
        for (int i = 1; i + 1 < c.size; ++i)
            message.push_back(static_cast<std::uint8_t>(i));
        message.push_back(0xF7);
        ASSERT_TRUE(output->send(message.data(), c.size));

        std::vector<std::uint8_t> expected;
        for (int i = 0; i < c.size; ++i)
        {
            // Expected bytes: the lost one left out, the changed one with its lowest bit flipped,
            // the doubled one written twice.
            if (i + 1 != c.lost)
                expected.push_back(i + 1 == c.changed
                                       ? static_cast<std::uint8_t>(message[static_cast<std::size_t>(i)] ^ 1)
                                       : message[static_cast<std::size_t>(i)]);
            if (i + 1 == c.doubled)
                expected.push_back(message[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(heard.bytes, expected);
    }
}

TEST(VirtualMidiEnvironment, AStallChosenByTheEnvironmentEndsWhenTheInterfaceCloses)
{
    // STALL_FROM 2: the first send goes through and the second blocks.
    EnvironmentOverride environment(withVariables({{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Out"},
                                                   {"DAVIRODIR_VIRTUAL_MIDI_BAUD", "0"},
                                                   {"DAVIRODIR_VIRTUAL_MIDI_STALL_FROM", "2"}}));
    const auto layer = MidiPortLayer::createFromEnvironment();
    MidiInterfaceClass midi(true, false, *layer);
    // With one output listed, id 1 names Out.
    midi.selectOutputById(1);
    EXPECT_TRUE(midi.isConnected());
    // The selector's later report opens the port again, which restarts its count.
    testsupport::runMessageLoopFor(50);

    const std::uint8_t message[] = {0xF0, 0x01, 0xF7};
    std::atomic<int> returned{0};
    std::thread sender(
        [&]
        {
            // returned reaches 1 after the first send and 2 only once the stalled second send has
            // come back.
            for (int i = 0; i < 2; ++i, ++returned)
                midi.sendBytes(message, 3);
        });
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return returned.load() == 1; }, 5000));
    testsupport::runMessageLoopFor(200);
    EXPECT_EQ(returned.load(), 1);
    // Closing the ports from the test thread must end the stalled send on the sender thread.
    midi.closePorts();
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return returned.load() == 2; }, 5000));
    sender.join();
    // The interface reports itself disconnected once its ports are closed.
    EXPECT_FALSE(midi.isConnected());
}
