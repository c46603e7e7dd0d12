#include "app/ExitPolicy.h"
#include "e2e/E2eFixture.h"

namespace
{
// The fixture checks for a display and waits for any other instance to end.
using SingleInstance = e2e::E2eTest;

TEST_F(SingleInstance, ASecondStartSaysSoAndEndsWithItsOwnStatusWhileTheFirstKeepsRunning)
{
    e2e::AppProcess first({}, {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Port A"}});
    ASSERT_TRUE(first.started());
    // The first instance holds the lock once its window is up.
    ASSERT_TRUE(waitUntil([&] { return !e2e::visibleWindowsOf(first.getPid()).isEmpty(); }, 20000))
        << "the first instance never showed a window";

    // It must not read as "the whole image was sent" to a driving program.
    int status = -1;
    const auto stderrText =
        e2e::runCommand("DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A' timeout 20 '" +
                            juce::String(e2e::appPath()) + "' --autoupdate 2>&1 >/dev/null",
                        &status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(stderrText, "Davirodir: another Davirodir is running; this one sent nothing and ends.\n");

    juce::Thread::sleep(500);
    EXPECT_TRUE(first.isRunning()) << "the first instance ended too";
}
} // namespace

namespace
{
// One sender per machine, whoever starts the second run and in whichever
// mode, and a lock that goes with its holder. The first run is a window with
// a port open, as a user's would be.
class SenderLockRuns : public e2e::E2eTest
{
protected:
    std::unique_ptr<e2e::AppProcess> startFirst()
    {
        auto first = std::make_unique<e2e::AppProcess>(
            std::vector<std::string>{},
            std::map<std::string, std::string>{{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Port A"}});
        EXPECT_TRUE(waitUntil([&] { return !e2e::visibleWindowsOf(first->getPid()).isEmpty(); }, 20000))
            << "the first run never showed a window";
        return first;
    }

    /** A second run's status and stderr, its captures in capture. */
    int second(const juce::String& prefix, const juce::String& arguments, juce::String& err)
    {
        int status = -1;
        err = e2e::runCommand(
            prefix + "env DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A;Port B' " +
                "DAVIRODIR_VIRTUAL_MIDI_INPUTS='Port B' DAVIRODIR_VIRTUAL_MIDI_LOOPBACK=1 " +
                "DAVIRODIR_VIRTUAL_MIDI_CAPTURE='" + capture.get().getFullPathName() + "' timeout 30 '" +
                juce::String(e2e::appPath()) + "' " + arguments + " 2>&1 >/dev/null",
            &status);
        return status;
    }
};

TEST_F(SenderLockRuns, ACheckOrAnUpdateBesideARunningUpdaterEndsWithFiveAndSendsNothing)
{
    auto first = startFirst();
    for (const auto* arguments : {"--check-interface --outputid 2 --inputid 1", "--autoupdate --outputid 2"})
    {
        juce::String err;
        EXPECT_EQ(second({}, arguments, err), 5) << arguments << ": " << err;
        EXPECT_EQ(err, juce::String(anotherInstanceMessage())) << arguments;
    }
    EXPECT_EQ(capture.get().getNumberOfChildFiles(juce::File::findFiles), 0) << "a second run sent";
    EXPECT_TRUE(first->isRunning());
}

TEST_F(SenderLockRuns, HoldsAgainstAnotherUser)
{
    auto first = startFirst();
    juce::String err;
    const int status =
        second("setpriv --reuid=65534 --regid=65534 --clear-groups ", "--autoupdate --outputid 2", err);
    // 126 or 127: the executable or a folder above it is closed to that user.
    ASSERT_LT(status, 126) << "the other user cannot run " << e2e::appPath() << ": " << err;
    EXPECT_EQ(status, 5) << err;
    EXPECT_EQ(capture.get().getNumberOfChildFiles(juce::File::findFiles), 0) << "the other user's run sent";
}

TEST_F(SenderLockRuns, GoesWithItsHolderHoweverItEnds)
{
    auto first = startFirst();
    ASSERT_TRUE(e2e::senderLockHeld());
    first->kill();
    ASSERT_TRUE(first->waitForExit(10000));
    EXPECT_TRUE(waitUntil([] { return !e2e::senderLockHeld(); }, 5000)) << "the lock outlived its killed holder";
}
} // namespace
