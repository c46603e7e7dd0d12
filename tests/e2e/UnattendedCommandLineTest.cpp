// Command lines a driving program might write, generated switch by switch
// and malformation by malformation, through the real executable with virtual
// ports and capture. One invariant for each: the run ends within a few
// seconds; status 0 only where the named port got exactly the named image and
// no other port a byte; any other status, nothing sent at all and stderr
// saying why.
#include "e2e/E2eFixture.h"

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using e2e::AppProcess;

// Three outputs, so --outputid takes 1 to 3; id 3 is the entry the PortFailsToOpen case expects to
// fail opening, and 4 is the first id above the range.
const std::string outputs = "Midi Through;Zodeduri MIDI;!Broken MIDI";
// A single input, so --inputid 1 is good and 2 is above the range.
const std::string inputs = "Zodeduri MIDI";

// One command line to run and what the run must show: a status of 0 with the port that gets the
// image, or another status with a piece of stderr's first line.
struct Case
{
    std::string name;
    std::vector<std::string> arguments; ///< "{small}", "{empty}", ... stand for the files
    int status;
    std::string port; ///< status 0: the port that gets the image
    std::string says; ///< any other status: a piece of stderr's first line
};

// GoogleTest calls this to print a parameter in failure messages; printing only the name keeps
// them short.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Makes a test-name piece from any text by turning every non-alphanumeric character into an
// underscore, so "--check-interface--outputid" becomes "__check_interface__outputid".
std::string identifier(std::string text)
{
    for (auto& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

// The table is five written cases, then every switch crossed with every malformation (5 × 9 = 45
// rows, each expecting status 6), then the remaining file and word cases.
std::vector<Case> generatedCases()
{
    std::vector<Case> cases{
        {"Plain", {"--autoupdate", "--outputid", "2", "--file", "{small}"}, 0, "Zodeduri MIDI", ""},
        {"Capitals", {"--AUTOUPDATE", "--OUTPUTID", "2", "--FILE", "{small}"}, 0, "Zodeduri MIDI", ""},
        {"EqualsForms",
         {"--autoupdate", "--outputid=2", "--speed=100", "--file={small}"},
         0,
         "Zodeduri MIDI",
         ""},
        {"DefaultIdIsOne", {"--autoupdate", "--file", "{small}"}, 0, "Midi Through", ""},
        {"PortFailsToOpen", {"--autoupdate", "--outputid", "3", "--file", "{small}"}, 3, "", "did not open"},
    };

    // A switch that takes a number: the line that must come before it, its name, an accepted value
    // and the lowest value above its range.
    struct ValueSwitch
    {
        std::vector<std::string> before; ///< the line up to the switch
        std::string name, good, above;
    };
    const std::vector<std::string> automatic{"--autoupdate"};
    const std::vector<std::string> check{"--check-interface"};
    // Each switch appears once beside --autoupdate and, for the ids, once more beside
    // --check-interface with the other id already given.
    const ValueSwitch switches[] = {
        {automatic, "--outputid", "2", "4"}, // 4: the "(Disconnected)" entry
        {automatic, "--inputid", "1", "2"},
        {automatic, "--speed", "50", "101"},
        {{"--check-interface", "--inputid", "1"}, "--outputid", "2", "4"},
        {{"--check-interface", "--outputid", "2"}, "--inputid", "1", "2"},
    };
    struct Malformation
    {
        const char* name;
        std::vector<std::string> (*write)(const ValueSwitch&);
        // An index into the words write returns.
        int quotes; ///< the word written that stderr quotes, or -1 for the switch's name
    };
    // Zero quotes the switch's name, while Negative and TooBigForAnInt quote the number written.
    const Malformation malformations[] = {
        {"LeftOut", [](const ValueSwitch& s) { return std::vector<std::string>{s.name}; }, -1},
        {"NoNumber",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, "abc"};
         },
         1},
        {"Zero",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, "0"};
         },
         -1},
        {"Negative",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, "-3"};
         },
         1},
        {"TooBigForAnInt",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, "99999999999"};
         },
         1},
        {"AboveTheRange",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, s.above};
         },
         -1},
        {"GivenTwice",
         [](const ValueSwitch& s) {
             return std::vector<std::string>{s.name, s.good, s.name, s.good};
         },
         -1},
        {"Misspelt",
         [](const ValueSwitch& s) {
             // Index 0 quotes the misspelt switch itself, for example "--speedx".
             return std::vector<std::string>{s.name + "x", s.good};
         },
         0},
        {"EmptyAfterEquals", [](const ValueSwitch& s) { return std::vector<std::string>{s.name + "="}; }, -1},
    };
    for (const auto& s : switches)
        for (const auto& m : malformations)
        {
            // For example --speed with AboveTheRange becomes "--autoupdate --speed 101 --file
            // {small}", named "__autoupdate__speed_AboveTheRange", with stderr expected to contain
            // "--speed".
            auto arguments = s.before;
            const auto written = m.write(s);
            arguments.insert(arguments.end(), written.begin(), written.end());
            // --file always comes last, so only the malformation under test can be at fault.
            arguments.insert(arguments.end(), {"--file", "{small}"});
            cases.push_back({identifier(s.before.front() + s.name) + "_" + m.name, arguments, 6, "",
                             m.quotes < 0 ? s.name : written[static_cast<std::size_t>(m.quotes)]});
        }

    // FileDamaged is the only row in this list expecting status 1 instead of 6.
    const std::vector<Case> others{
        {"FileMissing", {"--autoupdate", "--file", "{missing}"}, 6, "", "there is no such file"},
        {"FileIsAFolder", {"--autoupdate", "--file", "{folder}"}, 6, "", "is a folder"},
        {"FileEmpty", {"--autoupdate", "--file", "{empty}"}, 6, "", "is empty"},
        {"FileDamaged", {"--autoupdate", "--file", "{damaged}"}, 1, "", "byte F8 at offset 3"},
        {"FileBeforeOtherSwitches",
         {"--autoupdate", "--file", "{small}", "--outputid", "2"},
         6,
         "",
         "must come last"},
        {"FileTwice",
         {"--autoupdate", "--file", "{small}", "--file", "{small}"},
         6,
         "",
         "--file is given twice"},
        {"FileWithoutPath", {"--autoupdate", "--outputid", "2", "--file"}, 6, "", "--file needs the path"},
        {"UnknownSwitch", {"--autoupdate", "--bogus", "--file", "{small}"}, 6, "", "\"--bogus\""},
        {"StrayWord", {"--autoupdate", "now", "--file", "{small}"}, 6, "", "\"now\""},
        {"AutoupdateTwice", {"--autoupdate", "--AUTOUPDATE", "--file", "{small}"}, 6, "", "--AUTOUPDATE"},
        {"CheckWithAnUnknownSwitch",
         {"--check-interface", "--outputid", "2", "--inputid", "1", "--fast"},
         6,
         "",
         "\"--fast\""},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    return cases;
}

// Each case starts a fresh run with its own images and captures.
class UnattendedCommandLine : public e2e::E2eTest, public ::testing::WithParamInterface<Case>
{
protected:
    /** Bytes of every capture of every port, but the one named. */
    juce::int64 capturedBesides(const juce::String& port) const
    {
        // Captures are files named after their port with the extension .syx; an empty port name
        // matches none, so every capture is counted.
        juce::int64 total = 0;
        for (const auto& f : capture.get().findChildFiles(juce::File::findFiles, false, "*.syx"))
            if (f.getFileNameWithoutExtension() != port)
                total += f.getSize();
        return total;
    }
};

TEST_P(UnattendedCommandLine, DoesExactlyWhatItSaysOrEndsAtOnceHavingSentNothing)
{
    const auto& c = GetParam();
    // Two messages of 10 bytes: a whole update takes the 2 s wait, two pauses
    // and the 5 s completion pause.
    const auto small = writeImage("small.syx", 2, 10);
    // The FileDamaged case expects stderr to name a byte at offset 3 of these six.
    juce::MemoryBlock damagedBytes("\xF0\x7D\x01\xF8\x02\xF7", 6);
    const auto damaged = writeBytes("damaged.syx", damagedBytes);
    // The empty file and the folder are made so their placeholders name real paths; the missing
    // path is never created.
    const auto empty = images.file("empty.syx");
    ASSERT_TRUE(empty.create());
    const auto folder = images.file("folder.syx");
    ASSERT_TRUE(folder.createDirectory());
    const std::pair<std::string, juce::File> files[] = {{"{small}", small},
                                                        {"{damaged}", damaged},
                                                        {"{empty}", empty},
                                                        {"{folder}", folder},
                                                        {"{missing}", images.file("nowhere.syx")}};
    auto arguments = c.arguments;
    // Each argument has its first placeholder replaced wherever it stands, so "--file={small}"
    // resolves too.
    for (auto& argument : arguments)
        for (const auto& [token, file] : files)
            if (const auto at = argument.find(token); at != std::string::npos)
                argument.replace(at, token.size(), file.getFullPathName().toStdString());

    auto env = environment(outputs);
    env["DAVIRODIR_VIRTUAL_MIDI_INPUTS"] = inputs;
    // Stdout and stderr go to a directory of their own, outside the images and the captures.
    testsupport::TemporaryDirectory streams;
    const auto out = streams.file("stdout"), err = streams.file("stderr");
    AppProcess app(arguments, env, out, err);
    ASSERT_TRUE(app.started());
    // Generous: a whole update of this image takes about 8 s.
    ASSERT_TRUE(app.waitForExit(c.status == 0 ? 40000 : 15000)) << "did not end by itself";
    const auto errText = err.loadFileAsString();

    EXPECT_EQ(app.exitStatus(), c.status) << "stderr: " << errText;
    // Branching on the status the run actually had, not the expected one, still checks the bytes
    // sent when the status itself was wrong.
    if (app.exitStatus() == 0)
    {
        juce::MemoryBlock sent, expected;
        ASSERT_TRUE(captured(c.port, ".syx").loadFileAsData(sent)) << "nothing reached " << c.port;
        ASSERT_TRUE(small.loadFileAsData(expected));
        EXPECT_EQ(sent, expected) << "the named port must get exactly the named image";
        EXPECT_EQ(capturedBesides(c.port), 0) << "another port got bytes";
        return;
    }
    // A run that fails must leave no port with any bytes, including the port it named.
    EXPECT_EQ(capturedBesides({}), 0) << "a run that did not succeed sent bytes";
    const auto firstLine = errText.upToFirstOccurrenceOf("\n", false, false);
    EXPECT_TRUE(firstLine.startsWith("Davirodir: ")) << errText;
    EXPECT_TRUE(firstLine.contains(c.says)) << "stderr: " << errText;
    EXPECT_TRUE(errText.contains("Nothing was sent")) << errText;
    // Progress lines open with "start" and a tab, so its absence shows no upload began.
    EXPECT_FALSE(out.loadFileAsString().contains("start\t")) << "no upload may have started";
}

// The row's name becomes the test name, which is why generated names go through identifier.
INSTANTIATE_TEST_SUITE_P(Generated, UnattendedCommandLine, ::testing::ValuesIn(generatedCases()),
                         [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });
} // namespace
