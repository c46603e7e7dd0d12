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
