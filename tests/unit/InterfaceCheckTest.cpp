/*
 * Tests InterfaceCheck from its parts up to a full run. messagesFor turns an image's message sizes
 * into numbered SysEx messages whose bytes count upward, and messageSizesOf finds those sizes in
 * an image. judge compares what was sent with what came back and gives a status (0 passed, 7
 * failed, 8 nothing came back in these cases) and a text that names the first fault. The fault
 * tests send the messages through a VirtualMidiPortLayer loopback that loses, changes or doubles
 * one stream byte. CheckEcho gathers them either byte by byte or, through MessagesOnly, as JUCE's
 * reassembled messages, and judge rules on the result; run is checked last on the same virtual
 * ports, along with its printed report.
 */
#include "app/InterfaceCheck.h"
#include "app/CheckEcho.h"
#include "device/virtual/VirtualMidiPortLayer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Message = InterfaceCheck::Message;

// Total bytes of a message list, so a test can check the whole stream's length as well as the
// message count.
std::size_t bytesIn(const std::vector<Message>& messages)
{
    return std::accumulate(messages.begin(), messages.end(), std::size_t{0},
                           [](std::size_t sum, const Message& m) { return sum + m.size(); });
}

TEST(InterfaceCheckMessages, EverySizeOnceTheLargestThreeTimesRepeatedToEightKilobytes)
{
    // The built-in image's sizes: 9, 47, 49, 504 (most of them) and 537.
    const auto messages = InterfaceCheck::messagesFor({504, 9, 47, 504, 49, 537, 504});
    // One round: 9 + 47 + 49 + 504 + 3 x 537 = 2220 bytes; four rounds reach 8192.
    ASSERT_EQ(messages.size(), 28u);
    // Four rounds of 2220 bytes; three rounds (6660) would fall short of 8192.
    EXPECT_EQ(bytesIn(messages), 8880u);
    // Sizes come out deduplicated and ascending, whatever the input order, with the largest taken
    // three times at the end of each round.
    std::vector<std::size_t> firstRound;
    for (std::size_t i = 0; i < 7; ++i)
        firstRound.push_back(messages[i].size());
    EXPECT_EQ(firstRound, (std::vector<std::size_t>{9, 47, 49, 504, 537, 537, 537}));

    // Counting bytes, so that a loss shows where it happened.
    EXPECT_EQ(messages[0], (Message{0xF0, 0x7D, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7}));
    // Byte 2 holds the message's number, and the count in the following bytes starts one above it:
    // message 7 counts from 0x08.
    EXPECT_EQ(messages[7], (Message{0xF0, 0x7D, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xF7}));
    // Message 4 is the first 504-byte one, so its count runs long enough to wrap.
    const auto& long1 = messages[4];
    EXPECT_EQ(long1[2], 0x04);
    EXPECT_EQ(long1[3], 0x05);
    // The count starts at 5 at index 3, so index 3 + 122 holds 5 + 122 = 127 = 0x7F, the highest
    // data value.
    EXPECT_EQ(long1[3 + 122], 0x7F);
    EXPECT_EQ(long1[3 + 123], 0x00) << "the count wraps below 0x80";
    EXPECT_EQ(long1.back(), 0xF7);
    // Only the bytes between the F0 and the F7 are checked; the two ends are status bytes.
    for (const auto& message : messages)
        for (std::size_t i = 1; i + 1 < message.size(); ++i)
            ASSERT_LT(message[i], 0x80) << "a data byte with its top bit set ends a SysEx message";
}

TEST(InterfaceCheckMessages, BigMessagesGoOnceTinyOnesGrowToFiveBytesAndNothingGivesNothing)
{
    // One round of three 100000-byte messages already passes 8192 bytes, so no second round
    // follows.
    const auto big = InterfaceCheck::messagesFor({100000});
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(bytesIn(big), 300000u);

    // A size of 3 would leave no room for the number and a count, so each message grows to five
    // bytes. Here four rounds of three give 12 messages, only 60 bytes in all.
    const auto tiny = InterfaceCheck::messagesFor({3});
    ASSERT_EQ(tiny.size(), 12u);
    // The last one is number 11 (0x0B), with a single count byte 0x0C.
    EXPECT_EQ(tiny[11], (Message{0xF0, 0x7D, 0x0B, 0x0C, 0xF7}));

    // No sizes give no messages, not a round of some default size.
    EXPECT_TRUE(InterfaceCheck::messagesFor({}).empty());
}

TEST(InterfaceCheckMessages, NoByteEqualsTheOneBeforeItSoEveryLossOrCopyHasOnePlace)
{
    // 66 sizes make rounds of 68 messages: four rounds pass 125 numbers and 128 counts.
    std::vector<int> sizes;
    // 66 distinct sizes, 5 to 70; the largest is repeated twice more, so a round holds 68
    // messages.
    for (int size = 5; size <= 70; ++size)
        sizes.push_back(size);
    // Each message list is joined into one stream, as the wire would carry it, and no byte may
    // equal the one before it.
    for (const auto& messages :
         {InterfaceCheck::messagesFor(sizes), InterfaceCheck::messagesFor({504, 9, 537})})
    {
        // The whole byte stream, across message borders, so an F7 followed by an F0 and the
        // wrapped numbers are all checked.
        Message stream;
        for (const auto& message : messages)
            stream.insert(stream.end(), message.begin(), message.end());
        for (std::size_t i = 1; i < stream.size(); ++i)
            ASSERT_NE(stream[i], stream[i - 1]) << "at byte " << i + 1 << " of " << stream.size();
    }
    // More than 128 messages means the message number in byte 2 wraps past 0x7F at least once
    // inside the checked stream.
    EXPECT_GT(InterfaceCheck::messagesFor(sizes).size(), 128u);
}

TEST(InterfaceCheckMessages, SizesAreThoseOfTheImagesWholeMessages)
{
    // Two whole messages, F0 01 F7 and F0 01 02 03 F7, give their sizes 3 and 5 in order.
    const std::uint8_t image[] = {0xF0, 0x01, 0xF7, 0xF0, 0x01, 0x02, 0x03, 0xF7};
    EXPECT_EQ(InterfaceCheck::messageSizesOf(image, sizeof(image)), (std::vector<int>{3, 5}));
    // A null image of zero bytes gives no sizes.
    EXPECT_TRUE(InterfaceCheck::messageSizesOf(nullptr, 0).empty());
}

// One judge scenario: what came back for sentTwo, the speed used, and what the verdict must say.
struct JudgeCase
{
    // Used as the test's name suffix by the name generator in the instantiation.
    const char* name;
    // What came back, one entry per message the input delivered; it may hold more, fewer or other
    // messages than were sent.
    std::vector<Message> received;
    // The speed the check ran at, passed to judge; the cases show the advice to retry at a quarter
    // of it (100 gives 25, 40 gives 10).
    int speedPercent;
    // 0 for a pass, 7 for any fault, 8 when nothing came back.
    int status;
    // Substrings that must each appear somewhere in the verdict text.
    std::vector<std::string> pieces;
};

// Two 10-byte messages built the way messagesFor builds them (number, then counting from number +
// 1), 20 bytes in all.
const std::vector<Message> sentTwo{{0xF0, 0x7D, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7},
                                   {0xF0, 0x7D, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}};

class InterfaceCheckVerdict : public ::testing::TestWithParam<JudgeCase>
{
};

// Only the listed pieces are checked, so the rest of the text may change without failing a case.
TEST_P(InterfaceCheckVerdict, SaysWhatCameBackAndWhatToTryNext)
{
    const auto& c = GetParam();
    // Every case judges against the same two sent messages.
    const auto verdict = InterfaceCheck::judge(sentTwo, c.received, c.speedPercent);
    EXPECT_EQ(verdict.status, c.status);
    for (const auto& piece : c.pieces)
        EXPECT_NE(verdict.text.find(piece), std::string::npos) << "lacks \"" << piece << "\":\n"
                                                               << verdict.text;
}

// Byte numbers in the texts count from 1 within their message. Bytes back intact counts the sent
// bytes that arrived, so an added byte or a repeated message costs nothing and a lost or changed
// byte costs one.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceCheckVerdict,
    ::testing::Values(
        JudgeCase{"Identical", sentTwo, 100, 0, {"Passed: 2 messages, 20 bytes came back identical (100 %)"}},
        JudgeCase{"Nothing", {}, 100, 8, {"Nothing came back", "MIDI OUT to its MIDI IN", "--list-inputs"}},
        // The fifth byte (0x01) of the first message lost.
        JudgeCase{"Short",
                  {{0xF0, 0x7D, 0x00, 0x00, 0x02, 0x03, 0x04, 0x05, 0xF7}, sentTwo[1]},
                  100,
                  7,
                  {"message 1 of 2 (10 bytes) came back short (9 bytes): the first byte lost is byte 5",
                   "Bytes back intact: 19 of 20 (95 %)", "--speed 25"}},
        JudgeCase{
            "Changed",
            {sentTwo[0], {0xF0, 0x7D, 0x01, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}},
            40,
            7,
            {"message 2 of 2 (10 bytes) came back changed at byte 4 (sent 0x01, got 0x00)", "--speed 10"}},
        // Bytes 5 to 7 lost: told as short from the first of them, not as changed.
        JudgeCase{"SeveralLost",
                  {{0xF0, 0x7D, 0x00, 0x00, 0x04, 0x05, 0xF7}, sentTwo[1]},
                  100,
                  7,
                  {"message 1 of 2 (10 bytes) came back short (7 bytes): the first byte lost is byte 5"}},
        // The F7 lost: the input never saw the message end.
        JudgeCase{
            "Unfinished",
            {{0xF0, 0x7D, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, sentTwo[1]},
            100,
            7,
            {"message 1 of 2 (10 bytes) came back short (9 bytes, without its end): the first byte lost is "
             "byte 10"}},
        JudgeCase{"Missing", {sentTwo[0]}, 100, 7, {"message 2 of 2 (10 bytes) never came back"}},
        // The first lost whole: the second is not compared with it.
        JudgeCase{"FirstLostWhole",
                  {sentTwo[1]},
                  100,
                  7,
                  {"message 1 of 2 (10 bytes) never came back", "Bytes back intact: 10 of 20"}},
        JudgeCase{"EvenAtOnePercent", {sentTwo[0]}, 1, 7, {"even at 1 %", "use another MIDI interface"}},
        // The F7 changed: the message ends in another status byte, every byte but one intact.
        JudgeCase{"EndChanged",
                  {{0xF0, 0x7D, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF6}, sentTwo[1]},
                  100,
                  7,
                  {"message 1 of 2 (10 bytes) came back changed at byte 10 (sent 0xF7, got 0xF6)",
                   "Bytes back intact: 19 of 20 (95 %)"}},
        // Byte 5 (0x02) twice: the copy is byte 6 of what came back.
        JudgeCase{
            "ByteDoubled",
            {sentTwo[0], {0xF0, 0x7D, 0x01, 0x01, 0x02, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}},
            100,
            7,
            {"message 2 of 2 (10 bytes) came back 1 byte too long: the first byte added is byte 6 (0x02)",
             "Bytes back intact: 20 of 20"}},
        JudgeCase{"MessageTwice",
                  {sentTwo[0], sentTwo[0], sentTwo[1]},
                  100,
                  7,
                  {"Failed: message 1 of 2 (10 bytes) came back twice.",
                   "Bytes back intact: 20 of 20 (100 %)", "Came back twice: message 1."}},
        JudgeCase{"Unasked",
                  {sentTwo[0], {0xF0, 0x7E, 0x00, 0xF7}, sentTwo[1]},
                  100,
                  7,
                  {"Failed: a message that was not sent came back (4 bytes).", "Bytes back intact: 20 of 20",
                   "Came back unasked: 1 message"}},
        // Only the start of the first message came back, as through a cable that holds 4 bytes.
        JudgeCase{
            "OnlyAStart",
            {{0xF0, 0x7D, 0x00, 0x00}},
            100,
            7,
            {"message 1 of 2 (10 bytes) came back short (4 bytes, without its end): the first byte lost is "
             "byte 5",
             "Bytes back intact: 4 of 20"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

/** Hands CheckEcho only what JUCE reassembled, as a system input does. */
class MessagesOnly : public juce::MidiInputCallback
{
public:
    // The target is held by reference and must outlive this callback.
    explicit MessagesOnly(CheckEcho& target) : echo(target) {}
    // Whole messages and partial SysEx pieces are passed on to CheckEcho as they are; nothing else
    // reaches it.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        echo.handleIncomingMidiMessage(source, message);
    }
    // Partial pieces are forwarded too, so a message longer than one piece can still be put
    // together.
    void handlePartialSysexMessage(juce::MidiInput* source, const juce::uint8* bytes, int size,
                                   double time) override
    {
        echo.handlePartialSysexMessage(source, bytes, size, time);
    }

private:
    // Not owned: the CheckEcho in judgeThroughLoopback lives on the stack beside this object.
    CheckEcho& echo;
};

// The order matters: the two-fault test picks a second kind with arithmetic modulo 3 over these
// three values, and failure texts print them as 0, 1 and 2.
enum class Fault
{
    lose,
    change,
    doubled
};

/** The check's messages for the built-in image's sizes sent through a loopback
    with these faults, at once (no wire time, no pauses); the verdict. */
InterfaceCheck::Verdict judgeThroughLoopback(const std::vector<Message>& messages,
                                             const std::vector<std::pair<Fault, int>>& faults, bool rawBytes)
{
    // No wire time: with bitsPerSecond 0 the messages pass at once, so 8880 bytes can be tried
    // thousands of times.
    VirtualMidiPortLayer::Options options;
    options.outputNames = {"Cable"};
    options.inputNames = {"Cable"};
    options.bitsPerSecond = 0;
    options.loopback = true;
    // Each fault sets a 1-based stream byte position in the option for its kind. Two faults of one
    // kind would leave only the second, so callers give each kind at most once.
    for (const auto& [fault, byte] : faults)
        (fault == Fault::lose     ? options.loopbackLoseByte
         : fault == Fault::change ? options.loopbackChangeByte
                                  : options.loopbackDoubleByte) = byte;
    VirtualMidiPortLayer ports(options);
    ports.getOutputNames();
    CheckEcho echo;
    MessagesOnly messagesOnly(echo);
    // With rawBytes the loopback's bytes reach CheckEcho directly; otherwise MessagesOnly lets
    // through only what JUCE reassembled, as a system input would.
    auto input = ports.openInput(0, rawBytes ? static_cast<juce::MidiInputCallback*>(&echo) : &messagesOnly);
    // Started before any byte is sent, so nothing is sent before the callback can receive it.
    input->start();
    auto output = ports.openOutput(0);
    for (const auto& message : messages)
        output->send(message.data(), static_cast<int>(message.size()));
    // Speed 100 because the virtual wire has no speed to reduce; only the fault text is under test
    // here.
    return InterfaceCheck::judge(messages, echo.whatCameBack(), 100);
}

/** Message (from 0) and byte (from 1) of the stream's byte at this offset. */
std::pair<std::size_t, std::size_t> placeOf(const std::vector<Message>& messages, std::size_t offset)
{
    // Subtracts whole message sizes until the offset falls inside one. For the built-in sizes,
    // offset 9 passes the 9-byte first message and gives message 1, byte 1 (its F0). The offset
    // must be below the stream's total, or the loop reads past the last message.
    std::size_t m = 0;
    while (offset >= messages[m].size())
        offset -= messages[m++].size();
    return {m, offset + 1};
}

/** The first line's account of a fault at this offset: the message and, where
    it came back at all, the byte; "" when it says so, else what is wrong. */
std::string namesThePlace(const std::vector<Message>& messages, Fault fault, std::size_t offset,
                          const std::string& text, bool placeToo)
{
    // Returns "" when the first line names the right message and, where asked, the right byte;
    // otherwise a short reason for the failure report.
    const auto [m, byte] = placeOf(messages, offset);
    const auto firstLine = text.substr(0, text.find('\n'));
    const auto which = "Failed: message " + std::to_string(m + 1) + " of " + std::to_string(messages.size()) +
                       " (" + std::to_string(messages[m].size()) + " bytes) ";
    // rfind from position 0 is a starts-with test: the line must begin with exactly this message's
    // "Failed: message m of n (s bytes) ".
    if (firstLine.rfind(which, 0) != 0)
        return "names another message";
    // On the messages-only path just the message is checked, since JUCE's reassembly can shift
    // where a fault appears.
    if (!placeToo)
        return "";
    // A lost or changed F0 (byte 1) means the message never started, so never came back is the
    // right account. A doubled F0 still starts a message, so there it is wrong.
    if (firstLine.find("never came back") != std::string::npos)
        return byte == 1 && fault != Fault::doubled ? "" : "says never came back";
    // A doubled byte is followed by its copy, so the first byte added is one past the doubled one:
    // doubling byte 5 adds byte 6.
    const auto says = fault == Fault::lose ? "the first byte lost is byte " + std::to_string(byte) + "."
                      : fault == Fault::change
                          ? "changed at byte " + std::to_string(byte) + " ("
                          : "the first byte added is byte " + std::to_string(byte + 1) + " (";
    return firstLine.find(says) != std::string::npos ? "" : "lacks \"" + says + "\"";
}

// Built once and shared by the fault tests: 28 messages, 8880 bytes.
const std::vector<Message>& builtInSizesMessages()
{
    static const auto messages = InterfaceCheck::messagesFor({504, 9, 47, 504, 49, 537, 504});
    return messages;
}

// Every byte of the check's 8,880, lost, changed and doubled, through the
// loopback's bytes and through JUCE's messages alone (as a system input).
TEST(InterfaceCheckEveryFault, EveryByteLostChangedOrDoubledIsFoundWhereItHappened)
{
    // Each of the 8880 stream positions gets each fault, once byte by byte and once through
    // messages only: 53280 loopback runs.
    const auto& messages = builtInSizesMessages();
    std::size_t total = 0;
    for (const auto& message : messages)
        total += message.size();
    ASSERT_EQ(total, 8880u);
    for (const bool rawBytes : {true, false})
        for (const auto fault : {Fault::lose, Fault::change, Fault::doubled})
        {
            int wrong = 0;
            // Stops after five wrong verdicts per path and fault kind, so one broken rule does not
            // flood the output.
            for (std::size_t offset = 0; offset < total && wrong < 5; ++offset)
            {
                const auto verdict =
                    judgeThroughLoopback(messages, {{fault, static_cast<int>(offset + 1)}}, rawBytes);
                // JUCE drops an F7 outside a message: through its messages alone a second F7 is unseen.
                const auto [m, byte] = placeOf(messages, offset);
                // Doubling a message's last byte puts a second F7 outside any message; JUCE drops
                // it, so nothing is wrong and the verdict must pass.
                if (!rawBytes && fault == Fault::doubled && byte == messages[m].size())
                {
                    EXPECT_EQ(verdict.status, 0) << verdict.text;
                    continue;
                }
                // Any status but 7 is itself the problem; with 7, the first line must name the
                // place.
                auto problem = verdict.status != 7
                                   ? "status " + std::to_string(verdict.status)
                                   : namesThePlace(messages, fault, offset, verdict.text, rawBytes);
                // A lost or changed byte leaves one sent byte not back intact; a doubled one
                // leaves all 8880.
                const auto intact =
                    "Bytes back intact: " + std::to_string(fault == Fault::doubled ? total : total - 1) +
                    " of 8880";
                // The intact count is checked on the byte path only.
                if (problem.empty() && rawBytes && verdict.text.find(intact) == std::string::npos)
                    problem = "lacks \"" + intact + "\"";
                if (!problem.empty())
                {
                    ++wrong;
                    ADD_FAILURE() << (rawBytes ? "bytes" : "messages") << ", fault "
                                  << static_cast<int>(fault) << " at byte " << offset + 1
                                  << " of the stream: " << problem << "\n"
                                  << verdict.text;
                }
            }
        }
}

TEST(InterfaceCheckEveryFault, TwoFaultsAtSeededPlacesNameTheFirstAndCountBoth)
{
    const auto& messages = builtInSizesMessages();
    // Fixed seed, so the 200 trials and any failure they show can be repeated.
    std::mt19937 random(20261214);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Two faults of two kinds in two messages, the first named.
        std::uniform_int_distribution<int> anyByte(1, 8880), anyKind(0, 2);
        int first = anyByte(random), second = anyByte(random);
        if (first > second)
            std::swap(first, second);
        // Both faults in one message would let the second change how the first is told, so such
        // trials are skipped and fewer than 200 are judged.
        if (placeOf(messages, static_cast<std::size_t>(first - 1)).first ==
            placeOf(messages, static_cast<std::size_t>(second - 1)).first)
            continue;
        const auto firstKind = static_cast<Fault>(anyKind(random));
        // Adds 1 or 2 modulo 3, so the second kind always differs from the first, as
        // judgeThroughLoopback needs. First doubled (2) with an odd draw gives (1 + 1 + 2) % 3 =
        // 1, change.
        const auto secondKind =
            static_cast<Fault>((anyKind(random) % 2 + 1 + static_cast<int>(firstKind)) % 3);
        const auto verdict = judgeThroughLoopback(messages, {{firstKind, first}, {secondKind, second}}, true);
        SCOPED_TRACE("faults " + std::to_string(static_cast<int>(firstKind)) + " at " +
                     std::to_string(first) + ", " + std::to_string(static_cast<int>(secondKind)) + " at " +
                     std::to_string(second));
        ASSERT_EQ(verdict.status, 7) << verdict.text;
        EXPECT_EQ(namesThePlace(messages, firstKind, static_cast<std::size_t>(first - 1), verdict.text, true),
                  "")
            << verdict.text;
        // Each bool counts as 0 or 1: lose plus doubled gives 8880 - 1 - 0 = 8879.
        const auto intact = 8880 - (firstKind != Fault::doubled) - (secondKind != Fault::doubled);
        EXPECT_NE(verdict.text.find("Bytes back intact: " + std::to_string(intact) + " of 8880"),
                  std::string::npos)
            << verdict.text;
    }
}

TEST(InterfaceCheckEveryFault, EveryMessageThatComesBackTwiceIsNamedAndNothingIsCountedLost)
{
    const auto& messages = builtInSizesMessages();
    // Each of the 28 messages in turn arrives twice in a row, right where it was sent.
    for (std::size_t twice = 0; twice < messages.size(); ++twice)
    {
        auto back = messages;
        // The copy goes in before the original, so the pair stands at the message's own place.
        back.insert(back.begin() + static_cast<std::ptrdiff_t>(twice), messages[twice]);
        const auto verdict = InterfaceCheck::judge(messages, back, 100);
        EXPECT_EQ(verdict.status, 7);
        EXPECT_NE(verdict.text.find("Failed: message " + std::to_string(twice + 1) + " of 28 (" +
                                    std::to_string(messages[twice].size()) + " bytes) came back twice."),
                  std::string::npos)
            << verdict.text;
        EXPECT_NE(verdict.text.find("Bytes back intact: 8880 of 8880 (100 %)"), std::string::npos)
            << verdict.text;
    }
}

// A cable that loses thousands of bytes, or hands back noise: the verdict
// still comes at once and names the first loss exactly.
TEST(InterfaceCheckEveryFault, ThousandsLostOrNoiseStillGiveAVerdictNamingTheFirstLoss)
{
    const auto& messages = builtInSizesMessages();
    // Two received streams: the check's bytes with every tenth dropped, and 9000 random data
    // bytes.
    Message everyTenthLost, noise;
    std::size_t offset = 0;
    for (const auto& message : messages)
        for (const auto byte : message)
            if (++offset % 10 != 0)
                everyTenthLost.push_back(byte);
    std::mt19937 random(7);
    for (int i = 0; i < 9000; ++i)
        noise.push_back(static_cast<std::uint8_t>(random() & 0x7F));

    // Everything arrives as one received entry, so judge must find the message borders inside it.
    const auto lossy = InterfaceCheck::judge(messages, {everyTenthLost}, 100);
    EXPECT_EQ(lossy.status, 7);
    // Byte 10 of the stream is the F0 of message 2, which loses 5 of its 47 bytes.
    EXPECT_NE(
        lossy.text.find("Failed: message 2 of 28 (47 bytes) came back short (42 bytes): the first byte lost "
                        "is byte 1."),
        std::string::npos)
        << lossy.text;
    const auto intactAt = lossy.text.find("Bytes back intact: ");
    ASSERT_NE(intactAt, std::string::npos) << lossy.text;
    // 19 is the length of "Bytes back intact: ", so the number right after it is parsed.
    const auto intact = std::stoul(lossy.text.substr(intactAt + 19));
    // No more than the 7992 bytes that arrived can be intact.
    EXPECT_LE(intact, 7992u) << "no more intact than came back";
    EXPECT_GE(intact, 7500u) << "the alignment lost its way";

    const auto noisy = InterfaceCheck::judge(messages, {noise}, 100);
    EXPECT_EQ(noisy.status, 7);
    // Noise matches nothing sent, so the first message is the first one missed.
    EXPECT_NE(noisy.text.find("Failed: message 1 of 28 (9 bytes)"), std::string::npos) << noisy.text;
}

/** A virtual interface "Cable" with a loopback from its output to its input. */
VirtualMidiPortLayer::Options cable(bool loopback, int loseByte = 0)
{
    // A Cable output looping back to an input. When loopback is false, the input gets another name
    // and the run below hears nothing (status 8).
    VirtualMidiPortLayer::Options options;
    options.outputNames = {"Cable"};
    options.inputNames = {loopback ? "Cable" : "Elsewhere"};
    options.bitsPerSecond = 0;
    // The passing run keeps loseByte at its default of 0 and expects nothing lost.
    options.loopback = true;
    options.loopbackLoseByte = loseByte;
    return options;
}

TEST(InterfaceCheckRun, ThroughALoopbackPassesLosesOrHearsNothing)
{
    // Twelve messages of 24 bytes: a second or four.
    const auto messages = InterfaceCheck::messagesFor({24});
    // One size gives four rounds of three 24-byte messages: 12 messages, 288 bytes.
    ASSERT_EQ(messages.size(), 12u);
    {
        VirtualMidiPortLayer ports(cable(true));
        std::ostringstream out;
        // The port indexes are 0-based; the report prints them from 1.
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 0) << out.str();
        EXPECT_NE(out.str().find("from output 1 \"Cable\" to input 1 \"Cable\" at 100 %"), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("Passed: 12 messages, 288 bytes"), std::string::npos) << out.str();
        // All 12 went out when each one came back.
        EXPECT_EQ(ports.getSentMessages(0).size(), 12u);
    }
    {
        // Byte 100 is the fourth of the fifth message: 4 x 24 = 96 before it.
        VirtualMidiPortLayer ports(cable(true, 100));
        std::ostringstream out;
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 7) << out.str();
        EXPECT_NE(
            out.str().find("message 5 of 12 (24 bytes) came back short (23 bytes): the first byte lost is "
                           "byte 4"),
            std::string::npos)
            << out.str();
    }
    // Byte 24 is message 1's F7, and byte 120 = 5 x 24 is message 5's F7. Each is reported as 23
    // bytes without its end, lost at byte 24.
    for (const auto& [lose, says] :
         {std::pair{24,
                    "message 1 of 12 (24 bytes) came back short (23 bytes, without its end): the first byte "
                    "lost is byte 24"},
          std::pair{120, "message 5 of 12 (24 bytes) came back short (23 bytes, without its end): the first "
                         "byte lost is byte 24"}})
    {
        // An F7 lost: the input holds an unfinished message until the next F0.
        VirtualMidiPortLayer ports(cable(true, lose));
        std::ostringstream out;
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 7) << out.str();
        EXPECT_NE(out.str().find(says), std::string::npos) << out.str();
    }
    {
        // Longer than the pieces an input hands on (256 bytes): the next message's
        // first piece, not the whole of it, shows that the one before will not end.
        const auto long600 = InterfaceCheck::messagesFor({600});
        // Losing byte 600 drops the F7 of the first 600-byte message.
        VirtualMidiPortLayer ports(cable(true, 600));
        std::ostringstream out;
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, long600, out), 7) << out.str();
        EXPECT_NE(
            out.str().find("message 1 of " + std::to_string(long600.size()) +
                           " (600 bytes) came back short (599 bytes, without its end): the first byte lost "
                           "is byte 600"),
            std::string::npos)
            << out.str();
    }
    {
        VirtualMidiPortLayer ports(cable(false));
        std::ostringstream out;
        // Wall-clock time, to show that silence ends the run early and not after every message.
        const auto began = juce::Time::getMillisecondCounter();
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 8) << out.str();
        EXPECT_LT(juce::Time::getMillisecondCounter() - began, 10000u)
            << "a silent input must end the check early";
        // Only the first message was sent: once it met silence, nothing more went out.
        EXPECT_EQ(ports.getSentMessages(0).size(), 1u) << "nothing more once the first message met silence";
    }
}
} // namespace
