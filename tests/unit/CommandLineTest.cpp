/*
 * Tests interpretCommandLine, joinArguments and toValidUtf8 against tables of command lines and
 * the options expected from them. The tables pin down the switch rules. The port ids are read only
 * alongside --autoupdate and fall back to 1 when they are missing, not positive or unreadable.
 * --file takes the rest of the line, and --speed accepts only a whole number from 1 to 100. The
 * last test checks that malformed UTF-8 is repaired before JUCE reads it.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace
{
struct CommandLineCase
{
    const char* line;
    bool fileGiven;
    const char* path;
    bool autoUpdate;
    // Expected input and output port ids; 1 is the value whenever none is read.
    int input;
    int output;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTable, FollowsTheSwitchRules)
{
    const auto& c = GetParam();
    const auto options = interpretCommandLine(juce::String::fromUTF8(c.line));
    EXPECT_EQ(options.fileGiven, c.fileGiven);
    EXPECT_EQ(options.filePath, juce::String(c.path));
    EXPECT_EQ(options.autoUpdate, c.autoUpdate);
    EXPECT_EQ(options.nInputid, c.input);
    EXPECT_EQ(options.nOutputid, c.output);
}

// The ids count only after --autoupdate: "--outputid 2" on its own leaves 1, and "--inputid=2" is
// not read. Zero, negatives and non-numbers fall back to 1, while "5x" gives 5 from its leading
// digits. The case of --autoupdate does not matter, but --OUTPUTID is not read. --file takes
// everything after it to the end of the line, trimmed and with quotes kept, so a later
// --autoupdate becomes part of the path. Ids past 2147483647 clamp to that value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"", false, "", false, 1, 1}, CommandLineCase{"--autoupdate", false, "", true, 1, 1},
        CommandLineCase{"--autoupdate --outputid 3", false, "", true, 1, 3},
        CommandLineCase{"--autoupdate --outputid 0", false, "", true, 1, 1},
        CommandLineCase{"--autoupdate --outputid -4", false, "", true, 1, 1},
        CommandLineCase{"--autoupdate --outputid x", false, "", true, 1, 1},
        CommandLineCase{"--autoupdate --outputid 99", false, "", true, 1, 99},
        CommandLineCase{"--outputid 2", false, "", false, 1, 1},
        CommandLineCase{"--outputid 2 --inputid 3", false, "", false, 1, 1},
        CommandLineCase{"--autoupdate --inputid 3 --outputid 2", false, "", true, 3, 2},
        CommandLineCase{"--inputid=2 --autoupdate", false, "", true, 1, 1},
        CommandLineCase{"--AUTOUPDATE --outputid   5x", false, "", true, 1, 5},
        CommandLineCase{"--autoupdate --file C:\\fw.syx", true, "C:\\fw.syx", true, 1, 1},
        CommandLineCase{"--file C:\\fw.syx --autoupdate", true, "C:\\fw.syx --autoupdate", true, 1, 1},
        CommandLineCase{"--FILE fw.syx", true, "", false, 1, 1},
        CommandLineCase{"--files fw.syx", false, "", false, 1, 1},
        CommandLineCase{"--autoupdatex", false, "", false, 1, 1},
        // Letters of any script join a word; other characters do not.
        CommandLineCase{"\xc3\xa9--autoupdate", false, "", false, 1, 1},
        CommandLineCase{"--autoupdate\xc3\xa9", false, "", false, 1, 1},
        CommandLineCase{"--AUTOUPDATE\xd0\xb6", false, "", false, 1, 1},
        CommandLineCase{"\xc3\xa9--file fw.syx", false, "", false, 1, 1},
        CommandLineCase{"\xc2\xab--autoupdate\xc2\xbb", false, "", true, 1, 1},
        CommandLineCase{"\xe2\x82\xac--autoupdate --outputid 2", false, "", true, 1, 2},
        // Past 32 bits is no port's id, not a wrapped-around one.
        CommandLineCase{"--autoupdate --outputid 4294967298", false, "", true, 1, 2147483647},
        CommandLineCase{"--autoupdate --inputid 4294967297 --outputid 2", false, "", true, 2147483647, 2},
        CommandLineCase{"--autoupdate --outputid 2147483647", false, "", true, 1, 2147483647},
        CommandLineCase{"--autoupdate --outputid 2147483648", false, "", true, 1, 2147483647},
        CommandLineCase{"--autoupdate --outputid 99999999999999999999999", false, "", true, 1, 2147483647},
        CommandLineCase{"--autoupdate --outputid -4294967295", false, "", true, 1, 1},
        CommandLineCase{"--autoupdate --OUTPUTID 3", false, "", true, 1, 1},
        CommandLineCase{"--file \"/tmp/a b.syx\"", true, "\"/tmp/a b.syx\"", false, 1, 1},
        CommandLineCase{"--file    /home/me/My Firmware.syx   ", true, "/home/me/My Firmware.syx", false, 1,
                        1}));

struct SpeedCase
{
    const char* line;
    // Expected value: 100 both by default and when the given value is refused.
    int speedPercent;
    const char* problemPiece; ///< nullptr: no problem
};

class SpeedSwitch : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P(SpeedSwitch, TakesAWholeNumberFromOneToAHundredAndRefusesTheRest)
{
    const auto& c = GetParam();
    const auto options = interpretCommandLine(juce::String::fromUTF8(c.line));
    EXPECT_EQ(options.speedPercent, c.speedPercent);
    if (c.problemPiece == nullptr)
        EXPECT_TRUE(options.speedProblem.isEmpty()) << options.speedProblem;
    else
        EXPECT_TRUE(options.speedProblem.contains(c.problemPiece)) << options.speedProblem;
}

// A refused value leaves 100, and the problem text quotes it, so "--speed 50%" gives a text
// containing not "50%". A value too large to read gets a range message instead, and a missing
// value gets a text saying a whole number is needed. Leading zeros are fine, and --speed=25 is
// read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedSwitch,
    ::testing::Values(
        SpeedCase{"", 100, nullptr}, SpeedCase{"--autoupdate", 100, nullptr},
        SpeedCase{"--speed 50", 50, nullptr}, SpeedCase{"--autoupdate --speed 1 --outputid 2", 1, nullptr},
        SpeedCase{"--SPEED 100", 100, nullptr}, SpeedCase{"--speed=25 --autoupdate", 25, nullptr},
        SpeedCase{"--speed 050", 50, nullptr}, SpeedCase{"--speed 0", 100, "not \"0\""},
        SpeedCase{"--speed 101", 100, "not \"101\""}, SpeedCase{"--speed -5", 100, "not \"-5\""},
        SpeedCase{"--speed 12.5", 100, "not \"12.5\""}, SpeedCase{"--speed fast", 100, "not \"fast\""},
        SpeedCase{"--speed 50%", 100, "not \"50%\""}, SpeedCase{"--speed 99999999999", 100, "from 1 to 100"},
        SpeedCase{"--speed", 100, "needs a whole number from 1 to 100"},
        SpeedCase{"--autoupdate --speed", 100, "needs a whole number"},
        // Not the switch: part of a longer word.
        SpeedCase{"--speedy 5", 100, nullptr}),
    [](const auto& testInfo)
    {
        // The test name is the line with every non-alphanumeric character turned into '_', plus
        // the case index, since gtest needs unique names made of letters, digits and underscores;
        // the empty line gives Line_0.
        std::string name = "Line";
        for (const char* p = testInfo.param.line; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name + "_" + std::to_string(testInfo.index);
    });

TEST(CheckInterfaceIds, AreReadWithOrWithoutAutoupdateAndZeroWhenAbsent)
{
    // --check-interface reads the ids into outputIdGiven and inputIdGiven without --autoupdate,
    // while nOutputid keeps its default.
    const auto both = interpretCommandLine("--check-interface --outputid 2 --inputid 3");
    EXPECT_EQ(both.outputIdGiven, 2);
    EXPECT_EQ(both.inputIdGiven, 3);
    EXPECT_EQ(both.nOutputid, 1) << "the update's id stays --autoupdate's";
    const auto none = interpretCommandLine("--check-interface");
    EXPECT_EQ(none.outputIdGiven, 0);
    EXPECT_EQ(none.inputIdGiven, 0);
}

TEST(JoinArguments, KeepsBlanksInsideAnArgumentWithoutQuoting)
{
    // Arguments are joined with single spaces and never quoted, so --file, which reads to the end
    // of the line, gets the path back intact.
    EXPECT_EQ(joinArguments({"--file", "/home/me/My Firmware.syx"}), "--file /home/me/My Firmware.syx");
    EXPECT_EQ(joinArguments({}), "");
    EXPECT_EQ(joinArguments({"--autoupdate", "--outputid", "2"}), "--autoupdate --outputid 2");
    // Joined and read back, the path is exactly what the shell handed over.
    EXPECT_EQ(
        interpretCommandLine(joinArguments({"--autoupdate", "--file", "/home/me/My Firmware.syx"})).filePath,
        "/home/me/My Firmware.syx");
}
// Found by fuzzing: JUCE stepped over a 0xFF "lead byte" past the end of the text.
TEST(CommandLine, MalformedUtf8BecomesReplacementCharactersBeforeJuceReadsIt)
{
    // Valid sequences pass through unchanged, each byte of an invalid sequence becomes its own
    // replacement character, and valid ASCII after such bytes is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"plain --file", "plain --file"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff", "\xef\xbf\xbd"},
        {"caf\xe9.syx", "caf\xef\xbf\xbd.syx"},                                   // Latin-1
        {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},                                 // cut short
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                                 // overlong
        {"\xf5\x80\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // beyond U+10FFFF
        {"\xff\xff\xff\x02\xf7", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\x02\xef\xbf\xbd"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toValidUtf8(in), std::string(out)) << in;

    // A malformed string that reached JUCE as raw bytes is read safely too.
    const char raw[] = "--autoupdate --file /tmp/caf\xe9 \xff\xff.syx";
    // Built with an explicit length so that JUCE receives the malformed bytes as they are;
    // interpretCommandLine must still read the switch and repair the path.
    const auto options = interpretCommandLine(juce::String::fromUTF8(raw, static_cast<int>(sizeof(raw) - 1)));
    EXPECT_TRUE(options.autoUpdate);
    EXPECT_EQ(options.filePath, juce::String::fromUTF8("/tmp/caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd.syx"));
}
} // namespace
