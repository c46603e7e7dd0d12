// The switches answered before any window, and where the text goes, on Windows.
#include "wine/WineFixture.h"

#include <atomic>
#include <ostream>
#include <thread>

namespace
{
using wine::WineTest;

struct SwitchCase
{
    const char* name;
    const char* argument;
    const char* startOfText;
    const char* wholeText; ///< nullptr: only the start is checked
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class Switches : public WineTest, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(Switches, AnswerThroughAPipeWithZeroAndNoWindow)
{
    const auto& c = GetParam();
    useTestDriver();
    std::atomic<bool> ended{false};
    PipedRun run;
    std::thread runner(
        [&]
        {
            run = runThroughPipe({c.argument}, {}, "winmm=n,b", 30);
            ended = true;
        });
    int windowsSeen = 0;
    while (!ended)
    {
        const auto found =
            e2e::runCommand("xdotool search --onlyvisible --classname davirodir.exe 2>/dev/null");
        windowsSeen += found.trim().isNotEmpty() ? 1 : 0;
        juce::Thread::sleep(100);
    }
    runner.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(windowsSeen, 0) << "a window opened";
    EXPECT_TRUE(run.out.startsWith(c.startOfText)) << run.out;
    if (c.wholeText != nullptr)
    {
        EXPECT_EQ(run.out, juce::String(c.wholeText));
    }
}

const SwitchCase switches[] = {
    {"Help", "--help", "Usage: Davirodir [--autoupdate", nullptr},
    {"Version", "--VERSION", "Davirodir 1.0\n", "Davirodir 1.0\n"},
    // The test winmm.dll has one output.
    {"ListOutputs", "--list-outputs", "1\tDavirodir Test Out\n", "1\tDavirodir Test Out\n"},
    {"ListInputs", "--list-inputs", "1\tDavirodir Test In\n", "1\tDavirodir Test In\n"},
};

INSTANTIATE_TEST_SUITE_P(FirstArgument, Switches, ::testing::ValuesIn(switches),
                         [](const ::testing::TestParamInfo<SwitchCase>& row)
                         { return std::string(row.param.name); });

// The test driver's input hears its output's wire, as a cable from OUT to IN:
// the check goes through the paced Windows send and JUCE's Windows input.
TEST_F(WineTest, TheInterfaceCheckPassesThroughTheDriversLoopAndFindsAByteItLost)
{
    useTestDriver();
    const auto passed =
        runThroughPipe({"--check-interface", "--outputid", "1", "--inputid", "1"}, {}, "winmm=n,b", 90);
    EXPECT_EQ(passed.status, 0) << passed.out;
    EXPECT_TRUE(passed.out.contains("from output 1 \"Davirodir Test Out\" to input 1 \"Davirodir Test In\""))
        << passed.out;
    EXPECT_TRUE(passed.out.contains("came back identical (100 %)")) << passed.out;

    const auto lost = runThroughPipe({"--check-interface", "--outputid", "1", "--inputid", "1"},
                                     {{"DAVIRODIR_TEST_WINMM_LOSE_BYTE", "20"}}, "winmm=n,b", 90);
    EXPECT_EQ(lost.status, 7) << lost.out;
    // The built-in image's smallest message has 9 bytes: byte 20 is the 11th of the second.
    EXPECT_TRUE(lost.out.contains("Failed: message 2 of ")) << lost.out;
    EXPECT_TRUE(lost.out.contains("the first byte lost is byte 11.")) << lost.out;
}
} // namespace
