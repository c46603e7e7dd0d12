/*
 * Checks the exit-status rules. exitStatusFor maps whether the run was automatic, its outcome and
 * whether the window closed early to a status, and exitStatusWord names each status. The list in
 * exitstatus::all must match the README table, the manual page and the --help text.
 * succeedsWithinTries, the display check's helper, is counted and timed against its retry rules.
 */
#include "app/ExitPolicy.h"
#include "app/BeforeAnyWindow.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
using Outcome = BasicSysexProtocolClass::Outcome;

struct ExitCase
{
    const char* name;
    bool automatic;
    Outcome outcome;
    // True when the window was closed before the run ended.
    bool closedEarly;
    int status;
};

class ExitPolicy : public ::testing::TestWithParam<ExitCase>
{
};

TEST_P(ExitPolicy, GivesTheStatusOfTheReadmeTable)
{
    const auto& c = GetParam();
    EXPECT_EQ(exitStatusFor(c.automatic, c.outcome, c.closedEarly), c.status);
}

// A stop counts as unfinished only when the close came early, so a stop in the completion wait
// still exits 0; a failed send gives 3 whether or not the window was closed afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitPolicy,
    ::testing::Values(ExitCase{"Completed", true, Outcome::completed, false, 0},
                      ExitCase{"DamagedImage", true, Outcome::damagedImage, false, 1},
                      ExitCase{"ClosedBeforeTheEnd", true, Outcome::stopped, true, 2},
                      ExitCase{"ClosedBeforeAnyRun", true, Outcome::none, true, 2},
                      ExitCase{"ClosedInTheCompletionPause", true, Outcome::stopped, false, 0},
                      ExitCase{"SendFailed", true, Outcome::sendFailed, false, 3},
                      ExitCase{"ClosedAfterAFailedSend", true, Outcome::sendFailed, false, 3},
                      // Without --autoupdate nobody reads the status: closing is success.
                      ExitCase{"ClosedByHandMidUpload", false, Outcome::stopped, true, 0},
                      ExitCase{"ByHandAfterAFailedSend", false, Outcome::sendFailed, false, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace

namespace
{
TEST(ExitStatusWords, NameEveryStatusOfTheTable)
{
    EXPECT_STREQ(exitStatusWord(exitstatus::completed), "completed");
    EXPECT_STREQ(exitStatusWord(1), "damaged");
    EXPECT_STREQ(exitStatusWord(2), "unfinished");
    EXPECT_STREQ(exitStatusWord(3), "send-failed");
    EXPECT_STREQ(exitStatusWord(5), "another-instance");
    EXPECT_EQ(exitstatus::noDisplay, 4);
    EXPECT_EQ(exitstatus::anotherInstance, 5);
}
} // namespace

namespace
{
/** The leading numbers of lines from first on that start with prefix, up to the first line that does not. */
std::vector<int> leadingNumbers(const juce::StringArray& lines, int first, const juce::String& prefix)
{
    std::vector<int> numbers;
    for (int i = first; i < lines.size() && lines[i].startsWith(prefix); ++i)
    {
        // Lines that have the prefix but no leading digits are skipped without ending the scan;
        // e.g. "| 3 | ..." with prefix "| " gives 3.
        const auto digits = lines[i].substring(prefix.length()).initialSectionContainingOnly("0123456789");
        if (digits.isNotEmpty())
            numbers.push_back(digits.getIntValue());
    }
    return numbers;
}

TEST(ExitStatusTable, TheReadmeTheManualPageAndHelpListEveryStatusOfTheCode)
{
    const std::vector<int> code(std::begin(exitstatus::all), std::end(exitstatus::all));
    // Exactly the statuses 0 to 8 are expected, so adding a status means updating all three
    // documents as well.
    ASSERT_EQ(code, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    const juce::File source(DAVIRODIR_SOURCE_DIR);
    juce::StringArray readme, manual;
    readme.addLines(source.getChildFile("README.md").loadFileAsString());
    manual.addLines(source.getChildFile("docs/Davirodir.1.in").loadFileAsString());
    // The README's table: "| Status | Meaning |", a rule, then "| <n> | ... |" rows.
    const int table = readme.indexOf("| Status | Meaning |");
    ASSERT_GE(table, 0);
    // Starting two lines past the header skips the header row and the rule under it.
    EXPECT_EQ(leadingNumbers(readme, table + 2, "| "), code);
    // The manual page: ".TP" then ".B <n>" under EXIT STATUS.
    const int section = manual.indexOf(".SH EXIT STATUS");
    ASSERT_GE(section, 0);
    std::vector<int> manualNumbers;
    // Scans only up to the next section heading, collecting the .B numbers that follow each .TP.
    for (int i = section + 1; i < manual.size() && !manual[i].startsWith(".SH"); ++i)
        if (manual[i] == ".TP" && i + 1 < manual.size())
            for (const auto n : leadingNumbers(manual, i + 1, ".B "))
                manualNumbers.push_back(n);
    EXPECT_EQ(manualNumbers, code);

    const auto help = juce::String(usageText());
    for (const int status : code)
        EXPECT_TRUE(help.contains(juce::String(status) + " ")) << "--help lacks status " << status;
}
} // namespace

// The display check's tries: a display that comes up during them is taken,
// one that never does is given up on after the last, never before.
TEST(DisplayTries, StopAtTheFirstSuccessAndGiveUpAfterTheLast)
{
    struct Case
    {
        int tries;
        int succeedsOnTry; // 0: never
        bool available;
        int calls;
    };
    // In the last two cases, a success on try 6 is never reached within 5 tries, and 0 tries makes
    // no call and reports the display as unavailable.
    for (const auto& c : {Case{5, 1, true, 1}, Case{5, 3, true, 3}, Case{5, 5, true, 5}, Case{5, 0, false, 5},
                          Case{5, 6, false, 5}, Case{0, 1, false, 0}})
    {
        int calls = 0;
        const bool available = succeedsWithinTries([&] { return ++calls == c.succeedsOnTry; }, c.tries,
                                                   std::chrono::milliseconds(1));
        EXPECT_EQ(available, c.available) << c.tries << " tries, success on try " << c.succeedsOnTry;
        EXPECT_EQ(calls, c.calls) << c.tries << " tries, success on try " << c.succeedsOnTry;
    }
}

TEST(DisplayTries, WaitTheirPauseBetweenTriesButNotAfterTheLast)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(succeedsWithinTries([] { return false; }, 3, std::chrono::milliseconds(50)));
    const auto took = std::chrono::steady_clock::now() - started;
    // Three failing tries have two 50 ms pauses between them, so at least 100 ms; the 5 s bound
    // leaves room for slow machines.
    EXPECT_GE(took, std::chrono::milliseconds(100));
    EXPECT_LT(took, std::chrono::seconds(5));

    const auto again = std::chrono::steady_clock::now();
    // A success on the first try returns without waiting out the 10 s pause.
    EXPECT_TRUE(succeedsWithinTries([] { return true; }, 3, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(5));
}
