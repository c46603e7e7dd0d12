#include "app/InterfaceCheck.h"
#include "device/virtual/VirtualMidiPortLayer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Message = InterfaceCheck::Message;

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
    EXPECT_EQ(bytesIn(messages), 8880u);
    std::vector<std::size_t> firstRound;
    for (std::size_t i = 0; i < 7; ++i)
        firstRound.push_back(messages[i].size());
    EXPECT_EQ(firstRound, (std::vector<std::size_t>{9, 47, 49, 504, 537, 537, 537}));

    // Counting bytes, so that a loss shows where it happened.
    EXPECT_EQ(messages[0], (Message{0xF0, 0x7D, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0xF7}));
    EXPECT_EQ(messages[7], (Message{0xF0, 0x7D, 0x07, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xF7}));
    const auto& long1 = messages[4];
    EXPECT_EQ(long1[2], 0x04);
    EXPECT_EQ(long1[3], 0x04);
    EXPECT_EQ(long1[3 + 123], 0x7F);
    EXPECT_EQ(long1[3 + 124], 0x00) << "the count wraps below 0x80";
    EXPECT_EQ(long1.back(), 0xF7);
    for (const auto& message : messages)
        for (std::size_t i = 1; i + 1 < message.size(); ++i)
            ASSERT_LT(message[i], 0x80) << "a data byte with its top bit set ends a SysEx message";
}

TEST(InterfaceCheckMessages, BigMessagesGoOnceTinyOnesGrowToFiveBytesAndNothingGivesNothing)
{
    const auto big = InterfaceCheck::messagesFor({100000});
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(bytesIn(big), 300000u);

    const auto tiny = InterfaceCheck::messagesFor({3});
    ASSERT_EQ(tiny.size(), 12u);
    EXPECT_EQ(tiny[11], (Message{0xF0, 0x7D, 0x0B, 0x0B, 0xF7}));

    EXPECT_TRUE(InterfaceCheck::messagesFor({}).empty());
}

TEST(InterfaceCheckMessages, SizesAreThoseOfTheImagesWholeMessages)
{
    const std::uint8_t image[] = {0xF0, 0x01, 0xF7, 0xF0, 0x01, 0x02, 0x03, 0xF7};
    EXPECT_EQ(InterfaceCheck::messageSizesOf(image, sizeof(image)), (std::vector<int>{3, 5}));
    EXPECT_TRUE(InterfaceCheck::messageSizesOf(nullptr, 0).empty());
}

struct JudgeCase
{
    const char* name;
    std::vector<Message> received;
    int speedPercent;
    int status;
    std::vector<std::string> pieces;
};

const std::vector<Message> sentTwo{{0xF0, 0x7D, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7},
                                   {0xF0, 0x7D, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7}};

class InterfaceCheckVerdict : public ::testing::TestWithParam<JudgeCase>
{
};

TEST_P(InterfaceCheckVerdict, SaysWhatCameBackAndWhatToTryNext)
{
    const auto& c = GetParam();
    const auto verdict = InterfaceCheck::judge(sentTwo, c.received, c.speedPercent);
    EXPECT_EQ(verdict.status, c.status);
    for (const auto& piece : c.pieces)
        EXPECT_NE(verdict.text.find(piece), std::string::npos) << "lacks \"" << piece << "\":\n"
                                                               << verdict.text;
}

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
                   "Bytes back intact: 14 of 20 (70 %)", "--speed 25"}},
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
        JudgeCase{"EvenAtOnePercent", {sentTwo[0]}, 1, 7, {"even at 1 %", "use another MIDI interface"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

/** A virtual interface "Cable" with a loopback from its output to its input. */
VirtualMidiPortLayer::Options cable(bool loopback, int loseByte = 0)
{
    VirtualMidiPortLayer::Options options;
    options.outputNames = {"Cable"};
    options.inputNames = {loopback ? "Cable" : "Elsewhere"};
    options.bitsPerSecond = 0;
    options.loopback = true;
    options.loopbackLoseByte = loseByte;
    return options;
}

TEST(InterfaceCheckRun, ThroughALoopbackPassesLosesOrHearsNothing)
{
    // Twelve messages of 24 bytes: a second or four.
    const auto messages = InterfaceCheck::messagesFor({24});
    ASSERT_EQ(messages.size(), 12u);
    {
        VirtualMidiPortLayer ports(cable(true));
        std::ostringstream out;
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 0) << out.str();
        EXPECT_NE(out.str().find("from output 1 \"Cable\" to input 1 \"Cable\" at 100 %"), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("Passed: 12 messages, 288 bytes"), std::string::npos) << out.str();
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
        const auto began = juce::Time::getMillisecondCounter();
        EXPECT_EQ(InterfaceCheck::run(ports, 0, 0, 100, messages, out), 8) << out.str();
        EXPECT_LT(juce::Time::getMillisecondCounter() - began, 10000u)
            << "a silent input must end the check early";
        EXPECT_EQ(ports.getSentMessages(0).size(), 1u) << "nothing more once the first message met silence";
    }
}
} // namespace
