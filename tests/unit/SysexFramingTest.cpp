/*
 * Tests the SysEx framing helpers on byte images. nextMessageLength measures one message from a
 * leading F0 through the first F7; isCleanSysexImage accepts only an image that whole messages
 * fill exactly; findFramingFault names the first framing fault, and describeFramingFault words it;
 * countMessages counts whole messages until framing fails. An inner F0 is treated two ways:
 * nextMessageLength and countMessages keep it inside the message it stands in, while the clean and
 * fault checks reject it.
 */
#include "upload/SysexFraming.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// One nextMessageLength case: the bytes, how many of them may be read, and the length expected.
struct LengthCase
{
    const char* name;
    Bytes bytes;
    // May be fewer than the bytes held, to show that an F7 past this limit is not seen.
    std::size_t available;
    // 0 means no whole message starts at the first byte within the available bytes.
    std::size_t length;
};

class SysexFramingLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(SysexFramingLength, RunsFromTheF0ThroughTheFirstF7WithinTheAvailableBytes)
{
    const auto& c = GetParam();
    // Only the first message's length is asked for; any bytes after it are ignored.
    EXPECT_EQ(nextMessageLength(c.bytes.data(), c.available), c.length);
}

// A leading F0 is required, and an F0 before the F7 does not end the message: F0 01 02 F0 03 F7 is
// one message of 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysexFramingLength,
    ::testing::Values(LengthCase{"Plain", {0xf0, 0x01, 0xf7, 0xf0, 0x02, 0xf7}, 6, 3},
                      LengthCase{"Empty", {0xf0, 0xf7}, 2, 2},
                      LengthCase{"JoinsAMessageLackingItsF7", {0xf0, 0x01, 0x02, 0xf0, 0x03, 0xf7}, 6, 6},
                      LengthCase{"F7BeyondTheAvailableBytes", {0xf0, 0x01, 0xf7}, 2, 0},
                      LengthCase{"NoF7", {0xf0, 0x01, 0x02}, 3, 0},
                      LengthCase{"NotAnF0", {0x01, 0xf0, 0xf7}, 3, 0}, LengthCase{"LoneF7", {0xf7}, 1, 0},
                      LengthCase{"NothingAvailable", {0xf0, 0xf7}, 0, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One image and whether isCleanSysexImage must accept it.
struct ImageCase
{
    const char* name;
    Bytes bytes;
    bool clean;
};

class SysexFramingImage : public ::testing::TestWithParam<ImageCase>
{
};

// Stray bytes before, between or after the messages, an inner F0 and a missing final F7 all make
// an image unclean.
TEST_P(SysexFramingImage, IsCleanOnlyWhenCompleteMessagesFillIt)
{
    const auto& c = GetParam();
    EXPECT_EQ(isCleanSysexImage(c.bytes.data(), c.bytes.size()), c.clean);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysexFramingImage,
    ::testing::Values(
        ImageCase{"OneMessage", {0xf0, 0x7e, 0xf7}, true},
        ImageCase{"ThreeMessages", {0xf0, 0x01, 0xf7, 0xf0, 0x02, 0x03, 0xf7, 0xf0, 0xf7}, true},
        // A second F0 before the F7 would end the first message on a MIDI wire.
        ImageCase{"JoinedMessage", {0xf0, 0x01, 0x02, 0xf0, 0x03, 0xf7}, false},
        ImageCase{"StrayByteAtTheStart", {0x00, 0xf0, 0x01, 0xf7}, false},
        ImageCase{"StrayF7AtTheStart", {0xf7, 0xf0, 0x01, 0xf7}, false},
        ImageCase{"StrayByteBetweenMessages", {0xf0, 0x01, 0xf7, 0x55, 0xf0, 0x02, 0xf7}, false},
        ImageCase{"StrayByteAtTheEnd", {0xf0, 0x01, 0xf7, 0x00}, false},
        ImageCase{"SecondF7AtTheEnd", {0xf0, 0x01, 0xf7, 0xf7}, false},
        ImageCase{"TruncatedLastMessage", {0xf0, 0x01, 0xf7, 0xf0, 0x02, 0x03}, false},
        ImageCase{"LoneF0", {0xf0}, false}, ImageCase{"LoneF7", {0xf7}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every status byte but the closing F7 ends a SysEx message on a MIDI wire,
// so each kind stands for the damage wherever it stands in a message.
TEST(SysexFramingFault, NamesEveryStatusByteInsideAMessageAndItsOffset)
{
    // F0 01 F7, then F0 7D 01 02 03 04 F7 with the stray byte put in: right
    // after its F0 (offset 4), after 7D 01 (offset 6), before its F7 (offset 9).
    const std::pair<const char*, std::size_t> places[] = {{"start", 4}, {"middle", 6}, {"before F7", 9}};
    // Several kinds of status byte, from F0 to FE; each must be reported wherever it stands.
    const std::pair<std::uint8_t, const char*> strays[] = {{0xf0, "F0"}, {0x90, "90"}, {0xf2, "F2"},
                                                           {0xf3, "F3"}, {0xf8, "F8"}, {0xfe, "FE"}};
    for (const auto& [place, offset] : places)
        for (const auto& [stray, name] : strays)
        {
            SCOPED_TRACE(std::string(name) + " at the " + place);
            Bytes image{0xf0, 0x01, 0xf7, 0xf0, 0x7d, 0x01, 0x02, 0x03, 0x04, 0xf7};
            // The stray byte is inserted at the offset, so the offset is also where the fault must
            // be reported.
            image.insert(image.begin() + static_cast<std::ptrdiff_t>(offset), stray);
            EXPECT_FALSE(isCleanSysexImage(image.data(), image.size()));
            const auto fault = findFramingFault(image.data(), image.size());
            ASSERT_TRUE(fault.has_value());
            EXPECT_EQ(fault->kind, FramingFault::Kind::insideMessage);
            // The reported offset counts from 0 in the whole image, not within the message.
            EXPECT_EQ(fault->offset, offset);
            EXPECT_EQ(fault->byte, stray);
            EXPECT_NE(describeFramingFault(*fault).find("byte " + std::string(name) + " at offset " +
                                                        std::to_string(offset) + " stands inside a message"),
                      std::string::npos)
                << describeFramingFault(*fault);
        }
}

TEST(SysexFramingFault, NamesTheOtherFaultsAndFindsNoneInACleanImage)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        FramingFault::Kind kind;
        std::size_t offset;
        const char* description;
    };
    // The other three fault kinds. An empty image is a fault of its own, not a clean image; a lone
    // F7 lies outside a message; an unfinished message is reported at the offset of its F0.
    const Case cases[] = {
        {"empty", {}, FramingFault::Kind::empty, 0, "it holds no bytes"},
        {"stray data byte",
         {0xf0, 0x01, 0xf7, 0x55},
         FramingFault::Kind::outsideMessage,
         3,
         "byte 55 at offset 3 stands outside a message"},
        {"lone F7", {0xf7}, FramingFault::Kind::outsideMessage, 0, "byte F7 at offset 0 stands outside"},
        {"no F7",
         {0xf0, 0x01, 0xf7, 0xf0, 0x02},
         FramingFault::Kind::unfinished,
         3,
         "the message beginning at offset 3 has no F7"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto fault = findFramingFault(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->kind, c.kind);
        EXPECT_EQ(fault->offset, c.offset);
        EXPECT_NE(describeFramingFault(*fault).find(c.description), std::string::npos)
            << describeFramingFault(*fault);
    }
    // Data bytes 0x00 and 0x7F and an empty message F0 F7 are all legal, so no fault is found.
    const Bytes clean{0xf0, 0x00, 0x7f, 0xf7, 0xf0, 0xf7};
    EXPECT_FALSE(findFramingFault(clean.data(), clean.size()).has_value());
}

TEST(SysexFraming, TheBuiltInImageIsClean)
{
    juce::MemoryBlock builtIn;
    // The path is built from the DAVIRODIR_SOURCE_DIR macro; if the file fails to load, the test
    // stops here.
    ASSERT_TRUE(juce::File(DAVIRODIR_SOURCE_DIR "/firmware/zodeduri.syx").loadFileAsData(builtIn));
    const auto* bytes = static_cast<const std::uint8_t*>(builtIn.getData());
    EXPECT_FALSE(findFramingFault(bytes, builtIn.getSize()).has_value());
}

TEST(SysexFraming, NoDataIsNotAnImage)
{
    const std::uint8_t byte = 0xf0;
    // Zero bytes is never a clean image, whether or not the pointer is null.
    EXPECT_FALSE(isCleanSysexImage(nullptr, 0));
    EXPECT_FALSE(isCleanSysexImage(&byte, 0));
    // A null pointer gives length 0, even with bytes said to be available.
    EXPECT_EQ(nextMessageLength(nullptr, 5), 0u);
}
} // namespace

namespace
{
TEST(SysexFramingCount, CountsTheWholeMessagesAnUploadSends)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int messages;
    };
    // Counting stops at the first stray byte and leaves out a last message without its F7, so only
    // the messages an upload would send whole are counted.
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"one", {0xF0, 0x7D, 0xF7}, 1},
        {"three, one empty", {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0xF7}, 3},
        // An inner F0 belongs to the message it stands in.
        {"joined block", {0xF0, 0x7D, 0x01, 0xF7, 0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7}, 2},
        {"stops at a stray byte", {0xF0, 0x01, 0xF7, 0x55, 0xF0, 0x02, 0xF7}, 1},
        {"a last message without F7 is not one", {0xF0, 0x01, 0xF7, 0xF0, 0x02}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countMessages(c.bytes.data(), c.bytes.size()), c.messages) << c.what;
}
} // namespace
