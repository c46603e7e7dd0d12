/*
 * Feeds command lines to decideUnattendedRun with fixed output and input lists and fakeFile as the
 * file reader, then checks the decided mode, status, ids, speed, path and file image, or the
 * refusal's text. expectWellFormed sets the shape every decision must have, whatever the line. The
 * largest test crosses each value switch of both modes with each malformation, and lineWith builds
 * a full, otherwise valid line around it so that only one switch varies. The other tests cover ids
 * naming no port, the file switch, the remaining arguments, an empty output list, lines left to
 * the window and the window's own command line.
 */
#include "app/UnattendedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using Mode = UnattendedDecision::Mode;

// Three outputs and one input, so output ids 1 to 3 and input id 1 name ports; 4 and 2 are the
// first ids past the end.
const juce::StringArray outputs{"Midi Through", "Zodeduri MIDI", "Broken MIDI"};
const juce::StringArray inputs{"Zodeduri MIDI"};
// Two SysEx messages back to back, the image every readable file in the table yields unless it
// says otherwise.
const Bytes small{0xF0, 0x7D, 0x01, 0xF7, 0xF0, 0x7D, 0x02, 0x03, 0xF7};

// A path missing from the table returns a default FileReading, which the nowhere.syx case below
// must see refused as no such file.
FileReading fakeFile(const juce::String& path)
{
    using Result = FileReading::Result;
    // damaged.syx reads without error but holds F8 inside a message, which is refused with status
    // 1 rather than the usual 6.
    const std::map<juce::String, FileReading> files{
        {"small.syx", {Result::read, small}},
        {"My  Firmware 1.syx", {Result::read, small}},
        {"empty.syx", {Result::read, {}}},
        {"folder", {Result::folder, {}}},
        {"locked.syx", {Result::unreadable, {}}},
        {"huge.syx", {Result::tooLarge, {}}},
        {"damaged.syx", {Result::read, {0xF0, 0x01, 0xF8, 0x02, 0xF7}}},
    };
    const auto found = files.find(path);
    return found != files.end() ? found->second : FileReading{};
}

// Only the output list can be swapped, so a test can run with no outputs; inputs and the file
// reader stay fixed.
UnattendedDecision decide(const Args& args, const juce::StringArray& outs = outputs)
{
    return decideUnattendedRun(args, outs, inputs, fakeFile);
}

std::string firstLine(const std::string& text)
{
    // With no newline, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\n'));
}

/** What every decision holds to: go with no message, or a refusal with one
    first line saying nothing was sent. */
void expectWellFormed(const UnattendedDecision& d)
{
    // Status 0 means the run goes ahead; any other status is a refusal.
    if (d.status == 0)
    {
        EXPECT_TRUE(d.message.empty()) << d.message;
        EXPECT_GE(d.outputId, 1);
        EXPECT_LE(d.outputId, outputs.size());
        return;
    }
    // rfind starting at position 0 can only match at the very start, so this checks a prefix.
    EXPECT_EQ(d.message.rfind("Davirodir: ", 0), 0u) << d.message;
    EXPECT_NE(firstLine(d.message).find("Nothing was sent."), std::string::npos) << d.message;
    EXPECT_EQ(d.message.back(), '\n');
}

// -- every value switch × every kind of malformation, in both modes --------

struct ValueSwitch
{
    Mode mode;
    std::string name;
    std::string good;  ///< a value that is understood
    std::string above; ///< the first value above the range: the "(Disconnected)" id, or 101
};

// Three value switches in each of the two modes; with the 19 malformations below this gives the
// 114 cases counted at the end.
const ValueSwitch valueSwitches[] = {
    {Mode::automaticUpdate, "--outputid", "2", "4"}, {Mode::automaticUpdate, "--inputid", "1", "2"},
    {Mode::automaticUpdate, "--speed", "50", "101"}, {Mode::interfaceCheck, "--outputid", "2", "4"},
    {Mode::interfaceCheck, "--inputid", "1", "2"},   {Mode::interfaceCheck, "--speed", "50", "101"},
};

struct Malformation
{
    const char* what;
    /** The switch's place in the line, written this way. */
    Args (*write)(const ValueSwitch&);
    // 6 for a refusal, 0 where the line must be understood.
    int status;
    /** What the refusal's first line must quote; empty: the switch's name. */
    std::string (*named)(const ValueSwitch&);
};

std::string theName(const ValueSwitch& s)
{
    return s.name;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The first sixteen must be refused with status 6; the last three are spellings the decision
// accepts: any letter case, name=value, and leading zeros.
const Malformation malformations[] = {
    {"value left out before the next switch", [](const ValueSwitch& s) { return Args{s.name}; }, 6, theName},
    {"value an empty argument",
     [](const ValueSwitch& s) {
         return Args{s.name, ""};
     },
     6, theName},
    {"value empty after =", [](const ValueSwitch& s) { return Args{s.name + "="}; }, 6, theName},
    {"value no number",
     [](const ValueSwitch& s) {
         return Args{s.name, "abc"};
     },
     6, [](const ValueSwitch&) { return std::string("\"abc\""); }},
    {"value with a letter after",
     [](const ValueSwitch& s) {
         return Args{s.name, "2x"};
     },
     6, [](const ValueSwitch&) { return std::string("2x"); }},
    {"value with a sign",
     [](const ValueSwitch& s) {
         return Args{s.name, "+2"};
     },
     6, [](const ValueSwitch&) { return std::string("+2"); }},
    {"value not whole",
     [](const ValueSwitch& s) {
         return Args{s.name, "1.5"};
     },
     6, [](const ValueSwitch&) { return std::string("1.5"); }},
    {"value 0",
     [](const ValueSwitch& s) {
         // Zero is below every range; the refusal quotes the switch's name, not the value.
         return Args{s.name, "0"};
     },
     6, theName},
    {"value negative",
     [](const ValueSwitch& s) {
         return Args{s.name, "-3"};
     },
     6, [](const ValueSwitch&) { return std::string("-3"); }},
    {"value too big for an int",
     [](const ValueSwitch& s) {
         return Args{s.name, "99999999999"};
     },
     6, [](const ValueSwitch&) { return std::string("99999999999"); }},
    {"value just past an int",
     [](const ValueSwitch& s) {
         // One more than 2147483647, the largest 32-bit int.
         return Args{s.name, "2147483648"};
     },
     6, [](const ValueSwitch&) { return std::string("2147483648"); }},
    {"value just above the range",
     [](const ValueSwitch& s) {
         return Args{s.name, s.above};
     },
     6, theName},
    {"given twice",
     [](const ValueSwitch& s) {
         return Args{s.name, s.good, s.name, s.good};
     },
     6, theName},
    {"given twice, once with =",
     [](const ValueSwitch& s) {
         return Args{s.name, s.good, s.name + "=" + s.good};
     },
     6, theName},
    {"misspelt",
     [](const ValueSwitch& s) {
         // Drops the last letter, e.g. --outputi, and the refusal must quote that misspelt name.
         return Args{s.name.substr(0, s.name.size() - 1), s.good};
     },
     6, [](const ValueSwitch& s) { return s.name.substr(0, s.name.size() - 1); }},
    {"one dash",
     [](const ValueSwitch& s) {
         // --outputid becomes -outputid, which is quoted as given.
         return Args{s.name.substr(1), s.good};
     },
     6, [](const ValueSwitch& s) { return s.name.substr(1); }},
    {"in capitals",
     [](const ValueSwitch& s) {
         return Args{upper(s.name), s.good};
     },
     0, theName},
    {"with =", [](const ValueSwitch& s) { return Args{s.name + "=" + s.good}; }, 0, theName},
    {"leading zeros",
     [](const ValueSwitch& s) {
         // 002, 001 and 0050 must still read as 2, 1 and 50.
         return Args{s.name, "00" + s.good};
     },
     0, theName},
};

/** The mode's line with every switch at a good value, s written as given. */
Args lineWith(const ValueSwitch& s, const Args& written)
{
    // The mode switch leads, then the three value switches in a fixed order, so the switch under
    // test always has a neighbour; with a value left out, the next argument is another switch
    // name.
    Args line{s.mode == Mode::interfaceCheck ? "--check-interface" : "--autoupdate"};
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"--outputid", "2"}, {"--inputid", "1"}, {"--speed", "50"}})
    {
        if (name == s.name)
            line.insert(line.end(), written.begin(), written.end());
        else
            line.insert(line.end(), {name, value});
    }
    // --file goes last because nothing may follow it, and it lets each accepted line be checked
    // for the small image.
    line.insert(line.end(), {"--file", "small.syx"});
    return line;
}

TEST(UnattendedRun, EveryValueSwitchWithEveryMalformationIsUnderstoodOrRefused)
{
    int cases = 0;
    for (const auto& s : valueSwitches)
        for (const auto& m : malformations)
        {
            const auto line = lineWith(s, m.write(s));
            std::string shown;
            for (const auto& a : line)
                shown += "[" + a + "]";
            // Brackets around each argument make empty arguments and = forms visible in a failure.
            SCOPED_TRACE(std::string(m.what) + ": " + shown);
            ++cases;

            const auto d = decide(line);
            expectWellFormed(d);
            EXPECT_EQ(d.mode, s.mode);
            // A wrong status ends the whole test, since ASSERT returns from the test body rather
            // than the loop.
            ASSERT_EQ(d.status, m.status) << d.message;
            if (d.status != 0)
            {
                EXPECT_NE(firstLine(d.message).find(m.named(s)), std::string::npos) << d.message;
                continue;
            }
            // Understood: exactly what the line says, the file included.
            EXPECT_EQ(d.outputId, 2);
            EXPECT_EQ(d.inputId, 1);
            EXPECT_EQ(d.speedPercent, 50);
            ASSERT_TRUE(d.filePath.has_value());
            EXPECT_EQ(*d.filePath, "small.syx");
            EXPECT_EQ(d.fileImage, small);
        }
    // 6 switches times 19 malformations.
    EXPECT_EQ(cases, 6 * 19);
}

TEST(UnattendedRun, AnIdNamingNoPortListsThePortsAsTheListingDoes)
{
    struct Case
    {
        Args line;
        const char* firstLine;
        const char* listing;
    };
    // Both limits are tried: 0 and 4 for outputs, 2 for inputs; the listing numbers ports from 1
    // with a tab, and the last case shows an input id checked after a valid output id.
    const Case cases[] = {
        {{"--autoupdate", "--outputid", "4"},
         "--outputid 4: there is no output 4 (3 outputs, 1 inputs",
         "The outputs, as --list-outputs lists them:\n1\tMidi Through\n2\tZodeduri MIDI\n3\tBroken MIDI\n"},
        {{"--autoupdate", "--outputid", "0"}, "--outputid 0: there is no output 0", "2\tZodeduri MIDI\n"},
        {{"--autoupdate", "--inputid", "9"},
         "--inputid 9: there is no input 9",
         "The inputs, as --list-inputs lists them:\n1\tZodeduri MIDI\n"},
        {{"--check-interface", "--outputid", "3", "--inputid", "2"},
         "--inputid 2: there is no input 2",
         "1\tZodeduri MIDI\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.firstLine);
        const auto d = decide(c.line);
        expectWellFormed(d);
        EXPECT_EQ(d.status, 6);
        EXPECT_NE(firstLine(d.message).find(c.firstLine), std::string::npos) << d.message;
        EXPECT_NE(d.message.find(c.listing), std::string::npos) << d.message;
    }
}

TEST(UnattendedRun, ANamedFileIsSentAsReadOrRefusedWithItsReason)
{
    struct Case
    {
        Args file;
        int status;
        const char* says; ///< in the first line; for status 0 the path read
    };
    // The split path joins its arguments with single spaces, so the empty argument between My and
    // Firmware yields the two spaces of My  Firmware 1.syx. A second --file is named as spelt,
    // --FILE included.
    const Case cases[] = {
        {{"--file", "small.syx"}, 0, "small.syx"},
        {{"--FILE", "small.syx"}, 0, "small.syx"},
        {{"--file=small.syx"}, 0, "small.syx"},
        // The path is the rest of the line, as the shell split it.
        {{"--file", "My", "", "Firmware", "1.syx"}, 0, "My  Firmware 1.syx"},
        {{"--file", "nowhere.syx"}, 6, "--file \"nowhere.syx\": there is no such file"},
        {{"--file", "folder"}, 6, "--file \"folder\" is a folder"},
        {{"--file", "locked.syx"}, 6, "--file \"locked.syx\" cannot be read"},
        {{"--file", "huge.syx"}, 6, "--file \"huge.syx\" is larger than 2 GiB"},
        {{"--file", "empty.syx"}, 6, "--file \"empty.syx\" is empty"},
        {{"--file"}, 6, "--file needs the path"},
        {{"--file", "   "}, 6, "--file needs the path"},
        {{"--file", "small.syx", "--outputid", "2"}, 6, "--file must come last"},
        {{"--file", "small.syx", "--file", "small.syx"}, 6, "--file is given twice"},
        {{"--file", "small.syx", "--FILE=small.syx"}, 6, "--FILE is given twice"},
        {{"--file", "damaged.syx"}, 1, "byte F8 at offset 2 stands inside a message"},
    };
    // Each case runs in both modes with a prefix valid for that mode, so the file switch behaves
    // alike in each.
    for (const auto mode : {Mode::automaticUpdate, Mode::interfaceCheck})
        for (const auto& c : cases)
        {
            Args line = mode == Mode::automaticUpdate
                            ? Args{"--autoupdate", "--outputid", "2"}
                            : Args{"--check-interface", "--outputid", "2", "--inputid", "1"};
            line.insert(line.end(), c.file.begin(), c.file.end());
            SCOPED_TRACE(c.says);
            const auto d = decide(line);
            expectWellFormed(d);
            ASSERT_EQ(d.status, c.status) << d.message;
            if (d.status == 0)
            {
                ASSERT_TRUE(d.filePath.has_value());
                EXPECT_EQ(*d.filePath, c.says);
                EXPECT_EQ(d.fileImage, small) << "the named file, never the built-in image";
            }
            else
            {
                EXPECT_NE(firstLine(d.message).find(c.says), std::string::npos) << d.message;
            }
        }
}

TEST(UnattendedRun, EveryOtherArgumentIsUnderstoodOrRefused)
{
    struct Case
    {
        Args line;
        Mode mode;
        int status;
        const char* says; ///< in the first line of a refusal
        int outputId;     ///< for status 0
    };
    // An automatic update accepts its mode switch anywhere and in any case; the interface check
    // needs both ids, and each mode's switch counts as unknown inside the other mode.
    const Case cases[] = {
        // Without --outputid an automatic update goes to output 1, as documented.
        {{"--autoupdate"}, Mode::automaticUpdate, 0, "", 1},
        {{"--AutoUpdate", "--outputid", "3"}, Mode::automaticUpdate, 0, "", 3},
        {{"--outputid", "2", "--autoupdate"}, Mode::automaticUpdate, 0, "", 2},
        {{"--autoupdate", "--bogus"}, Mode::automaticUpdate, 6, "\"--bogus\" is not a switch", 0},
        {{"--autoupdate", "--bogus=1"}, Mode::automaticUpdate, 6, "\"--bogus\" is not a switch", 0},
        {{"--autoupdate", "extra"}, Mode::automaticUpdate, 6, "\"extra\" is not a switch", 0},
        {{"--autoupdate", "-outputid", "2"}, Mode::automaticUpdate, 6, "\"-outputid\" is not a switch", 0},
        {{"--autoupdate", "--outputid", "2", "7"}, Mode::automaticUpdate, 6, "\"7\" is not a switch", 0},
        {{"--autoupdate", "--autoupdate"}, Mode::automaticUpdate, 6, "--autoupdate is given twice", 0},
        {{"--autoupdate=1"}, Mode::automaticUpdate, 6, "--autoupdate takes no value", 0},
        {{"--autoupdate", "--version"}, Mode::automaticUpdate, 6, "\"--version\" is not a switch", 0},
        {{"--autoupdate", "--check-interface"}, Mode::automaticUpdate, 6, "\"--check-interface\" is not", 0},
        {{"--check-interface", "--outputid", "2", "--inputid", "1"}, Mode::interfaceCheck, 0, "", 2},
        {{"--check-interface", "--outputid", "2"},
         Mode::interfaceCheck,
         6,
         "needs --outputid <n> and --inputid",
         0},
        {{"--check-interface", "--inputid", "1"},
         Mode::interfaceCheck,
         6,
         "needs --outputid <n> and --inputid",
         0},
        {{"--check-interface", "--autoupdate", "--outputid", "2", "--inputid", "1"},
         Mode::interfaceCheck,
         6,
         "\"--autoupdate\" is not a switch of the interface check",
         0},
        {{"--CHECK-INTERFACE", "--outputid", "1", "--inputid", "1", "--check-interface"},
         Mode::interfaceCheck,
         6,
         "--check-interface is given twice",
         0},
    };
    for (const auto& c : cases)
    {
        // The trace shows only the first two arguments, enough to tell the cases apart.
        SCOPED_TRACE(c.line.front() + (c.line.size() > 1 ? " " + c.line[1] : std::string()));
        const auto d = decide(c.line);
        expectWellFormed(d);
        EXPECT_EQ(d.mode, c.mode);
        ASSERT_EQ(d.status, c.status) << d.message;
        if (d.status == 0)
        {
            EXPECT_EQ(d.outputId, c.outputId);
            // None of these lines names a file, so no path is decided.
            EXPECT_FALSE(d.filePath.has_value());
        }
        else
        {
            EXPECT_NE(firstLine(d.message).find(c.says), std::string::npos) << d.message;
        }
    }
}

TEST(UnattendedRun, WithoutAnyOutputEvenTheDefaultIdNamesNone)
{
    // With an empty output list even the default output id 1 names no port.
    const auto d = decide({"--autoupdate"}, {});
    expectWellFormed(d);
    EXPECT_EQ(d.status, 6);
    EXPECT_NE(d.message.find("No MIDI output is listed."), std::string::npos) << d.message;
}

TEST(UnattendedRun, TheWindowsLinesAreLeftToTheWindow)
{
    // Lines with no mode switch, with a misspelt one such as --autoupdatex, or with
    // --check-interface after --list-outputs are left to the window with status 0, and
    // unattendedModeOf must agree.
    for (const Args& line : {Args{}, Args{"--outputid", "0"}, Args{"--file", "nowhere.syx"},
                             Args{"--autoupdatex"}, Args{"--list-outputs", "--check-interface"}})
    {
        const auto d = decide(line);
        EXPECT_EQ(d.mode, Mode::window);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(unattendedModeOf(line), Mode::window);
    }
}

// The window reads the decided line leniently; it must mean the decision.
TEST(UnattendedRun, TheWindowsCommandLineSaysWhatWasDecided)
{
    // Mixes a capitalised name=value form, the speed before the mode switch and a split path with
    // an empty argument.
    const auto d =
        decide({"--OUTPUTID=3", "--speed", "25", "--autoupdate", "--file", "My", "", "Firmware", "1.syx"});
    ASSERT_EQ(d.status, 0) << d.message;
    // The rebuilt line spells switches in lower case, in a fixed order, fills in the default input
    // id 1, and keeps the path's double space.
    EXPECT_EQ(automaticWindowCommandLine(d),
              "--autoupdate --outputid 3 --inputid 1 --speed 25 --file My  Firmware 1.syx");
    const auto builtIn = decide({"--autoupdate"});
    // Without --file the line ends after the speed; output 1, input 1 and speed 100 are the
    // defaults written out.
    EXPECT_EQ(automaticWindowCommandLine(builtIn), "--autoupdate --outputid 1 --inputid 1 --speed 100");
}
} // namespace
