/*
 * Drives BasicSysexProtocolClass through the shared fixture's simulated clock and recording device
 * to pin down how an image is uploaded. Each SysEx message goes out whole and in order, with a 300
 * ms pause after it. When autoUpdate is set, a 2000 ms wait comes first, and every run closes with
 * a 5000 ms completion wait. The fixture's clock records every pause and wait, and it can run a
 * hook on each call or hold the upload thread at a chosen call index, so tests can restart, stop
 * or fail a run at exact points. The suites check sends, interface enablements, progress notices,
 * status text, outcome and end reports.
 */
#include "SysexUploadTestFixture.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Kind = SysexUploadSimulatedClock::Kind;
using Outcome = BasicSysexProtocolClass::Outcome;

// Three messages of 3, 4 and 2 bytes, 9 in all; the last has nothing between its start and end
// bytes, and the progress numbers in several suites below come from these lengths.
const Bytes threeMessages{0xf0, 0x01, 0xf7, 0xf0, 0x02, 0x03, 0xf7, 0xf0, 0xf7};

//==============================================================================
struct ScheduleCase
{
    const char* name;
    Bytes image;
    std::vector<Bytes> blocks;
    // Rounded progress values the listener hears synchronously, one per sent message in these
    // cases.
    std::vector<double> progressNotices;
    // When true, the fixture's autoUpdate is set and the run begins with the 2000 ms wait, which
    // shifts every send time by 2000.
    bool automatic;
};

class SysexUploadSchedule : public SysexUploadTestFixture, public ::testing::WithParamInterface<ScheduleCase>
{
};

TEST_P(SysexUploadSchedule, SendsEachMessageWholeInOrderOnTheFixedSchedule)
{
    const auto& c = GetParam();
    autoUpdate = c.automatic;
    useImage(c.image);
    std::vector<juce::String> statusAtCall;
    // Records the status text as each clock call begins, so the text shown during the automatic
    // wait and during the completion wait can both be checked.
    clock.onCall = [&](const SysexUploadSimulatedClock::Call&)
    { statusAtCall.push_back(protocol->getStatusText()); };

    runToEnd();

    // With autoUpdate, the first message goes out only after the 2000 ms wait has ended.
    const std::int64_t start = c.automatic ? 2000 : 0;
    const auto k = static_cast<std::int64_t>(c.blocks.size());
    const auto sends = device.getSends();
    ASSERT_EQ(sends.size(), c.blocks.size());
    for (std::size_t i = 0; i < sends.size(); ++i)
    {
        EXPECT_EQ(sends[i].bytes, c.blocks[i]) << i;
        // A message leaves 300 ms after the one before it, because the pause after each send runs
        // in full; for ThreeMessagesAutomatic the sends are at 2000, 2300 and 2600.
        EXPECT_EQ(sends[i].at, start + 300 * static_cast<std::int64_t>(i)) << i;
    }

    const auto calls = clock.calls();
    // One pause per message plus the closing 5000 ms wait, and one more call for the automatic
    // wait, so three messages with autoUpdate give 5 calls.
    ASSERT_EQ(calls.size(), c.blocks.size() + (c.automatic ? 2u : 1u));
    std::size_t n = 0;
    if (c.automatic)
    {
        EXPECT_EQ(calls[n].kind, Kind::wait);
        EXPECT_EQ(calls[n].ms, 2000);
        EXPECT_EQ(statusAtCall[n], "Uploading firmware");
        ++n;
    }
    for (std::int64_t i = 0; i < k; ++i, ++n)
    {
        EXPECT_EQ(calls[n].kind, Kind::pause);
        EXPECT_EQ(calls[n].ms, 300);
        EXPECT_EQ(calls[n].at, start + 300 * i);
    }
    // The completion wait starts as soon as the last pause ends, e.g. at 2000 + 900 = 2900, and an
    // undisturbed run lets it run to its end.
    EXPECT_EQ(calls[n].kind, Kind::wait);
    EXPECT_EQ(calls[n].ms, 5000);
    EXPECT_EQ(calls[n].at, start + 300 * k);
    EXPECT_FALSE(calls[n].cutShort);
    EXPECT_EQ(statusAtCall[n], "Update completed");

    // Disabled at the first pass, enabled only after the second closing text.
    const auto enablements = device.getEnablements();
    ASSERT_EQ(enablements.size(), 2u);
    EXPECT_FALSE(enablements[0].enabled);
    EXPECT_EQ(enablements[0].at, start);
    EXPECT_TRUE(enablements[1].enabled);
    // The re-enabling lands after the full completion wait, e.g. 2900 + 5000 = 7900 in the
    // automatic case, and the device already sees the final text at that moment.
    EXPECT_EQ(enablements[1].at, start + 300 * k + 5000);
    EXPECT_EQ(enablements[1].status, "Please turn power off and on again");

    EXPECT_EQ(listener->synchronousProgress(), c.progressNotices);
    // getProgress is the shown, rounded value and getUploadProgress the unrounded byte fraction;
    // both end at exactly 1.0 after a completed run.
    EXPECT_EQ(protocol->getProgress(), 1.0);
    EXPECT_EQ(protocol->getUploadProgress(), 1.0);
    EXPECT_EQ(protocol->getStatusText(), "Please turn power off and on again");
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);

    const auto requests = getEndReports();
    // Only an automatic run files an end report, and it carries the final status and the
    // re-enabled interface.
    if (c.automatic)
    {
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].outcome, Outcome::completed);
        EXPECT_EQ(requests[0].status, "Please turn power off and on again");
        EXPECT_TRUE(requests[0].interfaceEnabled);
    }
    else
    {
        EXPECT_TRUE(requests.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, SysexUploadSchedule,
    ::testing::Values(
        ScheduleCase{"SingleMessage", {0xf0, 0x7e, 0x01, 0xf7}, {{0xf0, 0x7e, 0x01, 0xf7}}, {1.0}, false},
        // 3, 4 and 2 of 9 bytes: 3/9 shows 0.33, 7/9 shows 0.78.
        ScheduleCase{"ThreeMessages",
                     threeMessages,
                     {{0xf0, 0x01, 0xf7}, {0xf0, 0x02, 0x03, 0xf7}, {0xf0, 0xf7}},
                     {0.33, 0.78, 1.0},
                     false},
        ScheduleCase{"ThreeMessagesAutomatic",
                     threeMessages,
                     {{0xf0, 0x01, 0xf7}, {0xf0, 0x02, 0x03, 0xf7}, {0xf0, 0xf7}},
                     {0.33, 0.78, 1.0},
                     true},
        // 6 of 9 bytes shows 0.67.
        ScheduleCase{"TwoMessagesOfDifferentLengths",
                     {0xf0, 0x01, 0x02, 0x7f, 0x03, 0xf7, 0xf0, 0x04, 0xf7},
                     {{0xf0, 0x01, 0x02, 0x7f, 0x03, 0xf7}, {0xf0, 0x04, 0xf7}},
                     {0.67, 1.0},
                     false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

//==============================================================================
class SysexUploadBuiltIn : public SysexUploadTestFixture
{
protected:
    // A default-constructed FirmwareImage, handed to the protocol by pointer; only the counts
    // below say anything about its content.
    FirmwareImage builtIn;
};

TEST_F(SysexUploadBuiltIn, SendsAll543MessagesWithAtMost101ProgressNotices)
{
    useImage(&builtIn);
    runToEnd();

    const auto sends = device.getSends();
    ASSERT_EQ(sends.size(), 543u);
    std::size_t bytes = 0;
    for (const auto& send : sends)
    {
        ASSERT_GE(send.bytes.size(), 2u);
        EXPECT_EQ(send.bytes.front(), 0xf0);
        EXPECT_EQ(send.bytes.back(), 0xf7);
        bytes += send.bytes.size();
    }
    // 543 messages of 270432 bytes in total, each framed by its start and end bytes.
    EXPECT_EQ(bytes, 270432u);
    EXPECT_EQ(sends.back().at, 300 * 542);
    // The last message leaves after 542 pauses, at 162600 ms, and the run ends after its own pause
    // and the 5000 ms wait, at 167900 ms.
    EXPECT_EQ(clock.now(), 300 * 543 + 5000);

    const auto progress = listener->synchronousProgress();
    ASSERT_FALSE(progress.empty());
    // The notices must be whole hundredths and strictly increasing, so a message that leaves the
    // rounded value unchanged may not produce one; 543 messages therefore yield at most 101
    // notices.
    EXPECT_LE(progress.size(), 101u);
    for (std::size_t i = 0; i < progress.size(); ++i)
    {
        EXPECT_EQ(progress[i], std::round(progress[i] * 100.0) / 100.0) << progress[i]; // whole hundredths
        if (i > 0)
        {
            EXPECT_GT(progress[i], progress[i - 1]);
        }
    }
    EXPECT_EQ(progress.back(), 1.0);
}

//==============================================================================
class SysexUploadRestart : public SysexUploadTestFixture
{
protected:
    // Every restart test uses the three-message, 9-byte image.
    void SetUp() override { useImage(threeMessages); }
};

TEST_F(SysexUploadRestart, WhileWaitingChangesNothing)
{
    autoUpdate = true;
    holdAtCall(0); // the 2000 ms wait
    protocol->startUpload();
    waitUntilHeld();

    // A second start while the upload thread is held in the automatic wait must neither launch
    // another run nor move the progress.
    protocol->startUpload();
    EXPECT_TRUE(protocol->isThreadRunning());
    EXPECT_EQ(protocol->getProgress(), 0.0);

    gate.open.signal();
    waitForTheEnd();
    EXPECT_EQ(device.getSends().size(), 3u);
    // Five calls mean a single run: the 2000 ms wait, three pauses and the completion wait.
    EXPECT_EQ(clock.calls().size(), 5u);
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

TEST_F(SysexUploadRestart, WhileSendingChangesNothing)
{
    holdAtCall(1); // the pause after the second message
    protocol->startUpload();
    waitUntilHeld();

    protocol->startUpload();
    // Held in the pause after the second send, the shown value still counts only the first
    // message, 3 of 9 bytes; a message is shown done only once its pause is over.
    EXPECT_EQ(protocol->getProgress(), 0.33);
    EXPECT_EQ(protocol->getUploadProgress(), 3.0 / 9.0);

    gate.open.signal();
    waitForTheEnd();
    EXPECT_EQ(device.getSends().size(), 3u);
    EXPECT_EQ(protocol->getProgress(), 1.0);
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

TEST_F(SysexUploadRestart, WhileCompletingResetsTheShownProgressAndStartsNothing)
{
    holdAtCall(3); // the 5000 ms pause
    protocol->startUpload();
    waitUntilHeld();

    // A start during the completion wait resets both progress values to 0 without launching a run;
    // the held run still finishes with its final text, and the progress stays at 0.
    protocol->startUpload();
    EXPECT_TRUE(protocol->isThreadRunning());
    EXPECT_EQ(protocol->getProgress(), 0.0);
    EXPECT_EQ(protocol->getUploadProgress(), 0.0);

    gate.open.signal();
    waitForTheEnd();
    EXPECT_EQ(device.getSends().size(), 3u);
    // Four calls, three pauses and one completion wait, show that no second run began.
    EXPECT_EQ(clock.calls().size(), 4u);
    EXPECT_EQ(protocol->getProgress(), 0.0);
    EXPECT_EQ(protocol->getStatusText(), "Please turn power off and on again");
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

// A close in the pause after a message: the device has that message whole, so
// the counts a driving program reads include it, while the bar does not move.
TEST_F(SysexUploadTestFixture, AStopInThePauseAfterAMessageStillCountsThatMessage)
{
    std::mutex countsLock;
    // Filled from the upload thread through the Reports callback, hence the mutex.
    std::vector<std::pair<std::uint32_t, int>> counts;
    BasicSysexProtocolClass::Reports counting;
    counting.messageSent = [&](std::uint32_t bytes, int messages)
    {
        const std::lock_guard<std::mutex> guard(countsLock);
        counts.emplace_back(bytes, messages);
    };
    imageFile = std::make_unique<SysexUploadImageFile>(threeMessages);
    // Built by hand rather than through useImage so that the Reports holding the messageSent
    // callback can be passed to the constructor.
    protocol = std::make_unique<BasicSysexProtocolClass>(&device, imageFile->get(), clock, counting);
    holdAtCall(1); // the pause after the second message
    protocol->startUpload();
    waitUntilHeld();
    // The exit request comes while the thread is held in the pause after the second message; that
    // pause still completes, and the run then stops before the third send.
    protocol->signalThreadShouldExit();
    gate.open.signal();
    waitForTheEnd();

    EXPECT_EQ(device.getSends().size(), 2u);
    const std::lock_guard<std::mutex> guard(countsLock);
    // 3 bytes, then 3 + 4.
    EXPECT_EQ(counts, (std::vector<std::pair<std::uint32_t, int>>{{3u, 1}, {7u, 2}}));
    EXPECT_EQ(protocol->getUploadProgress(), 3.0 / 9.0)
        << "a stopped run never shows its last message as done";
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::stopped);
}

TEST_F(SysexUploadRestart, AfterFinishingSendsTheWholeImageAgain)
{
    runToEnd();
    runToEnd();

    const auto sends = device.getSends();
    ASSERT_EQ(sends.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sends[i + 3].bytes, sends[i].bytes) << i;
    // The first run ends at 3 × 300 + 5000 = 5900 ms, and without autoUpdate the second run sends
    // its first message at that same moment.
    EXPECT_EQ(sends[3].at, 900 + 5000);
    // The listener hears the whole sequence again, so no progress from the first run carries into
    // the second.
    EXPECT_EQ(listener->synchronousProgress(), (std::vector<double>{0.33, 0.78, 1.0, 0.33, 0.78, 1.0}));
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

//==============================================================================
struct StopCase
{
    const char* name;
    std::size_t stopAtCall; // 0: the 2000 ms wait, 1..3: the pauses, 4: the 5000 ms pause
    std::size_t sends;
    const char* status;
    // Clock time when the run ends: a pause runs to its end and a wait stops where it began, e.g.
    // 2000 + 300 = 2300 for the first pause, while the completion wait is cut short at 2900.
    std::int64_t endTime;
    std::vector<double> progressNotices;
    // Enablement changes the device sees, each of them a disabling, since a stopped run never
    // re-enables the interface; the first disabling comes with the first send, so a stop in the
    // automatic wait gives 0.
    std::size_t interfaceChanges;
};

class SysexUploadStop : public SysexUploadTestFixture, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(SysexUploadStop, EndsAtTheNextCheckWithoutClosingTextCompletionOrReport)
{
    const auto& c = GetParam();
    autoUpdate = true;
    useImage(threeMessages);
    // The hook raises the exit request from inside the chosen clock call, so the run stops at its
    // next check after that call.
    clock.onCall = [&](const SysexUploadSimulatedClock::Call& call)
    {
        if (call.index == c.stopAtCall)
            protocol->signalThreadShouldExit();
    };

    runToEnd();

    const auto calls = clock.calls();
    // No further pause or wait is asked for after the one that saw the stop.
    ASSERT_EQ(calls.size(), c.stopAtCall + 1);
    // The waits end early; a pause runs to its end.
    EXPECT_EQ(calls.back().cutShort, calls.back().kind == Kind::wait);
    EXPECT_EQ(clock.now(), c.endTime);
    EXPECT_EQ(device.getSends().size(), c.sends);
    EXPECT_EQ(protocol->getStatusText(), c.status);
    EXPECT_EQ(listener->synchronousProgress(), c.progressNotices);
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::stopped);
    // A stopped run files no end report, even with autoUpdate.
    EXPECT_TRUE(getEndReports().empty());
    const auto enablements = device.getEnablements();
    ASSERT_EQ(enablements.size(), c.interfaceChanges);
    for (const auto& e : enablements)
        EXPECT_FALSE(e.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SysexUploadStop,
    ::testing::Values(StopCase{"InTheAutomaticWait", 0, 0, "Uploading firmware", 0, {}, 0},
                      StopCase{"InTheFirstPause", 1, 1, "Uploading firmware", 2300, {}, 1},
                      // The last message went out, but a stopped run never shows 1.0.
                      StopCase{"InTheLastPause", 3, 3, "Uploading firmware", 2900, {0.33, 0.78}, 1},
                      StopCase{"InTheCompletionPause", 4, 3, "Update completed", 2900, {0.33, 0.78, 1.0}, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

//==============================================================================
struct DamagedCase
{
    const char* name;
    Bytes image;
};

class SysexUploadDamaged : public SysexUploadTestFixture, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(SysexUploadDamaged, SendsNothingSaysSoAndReportsIt)
{
    autoUpdate = true;
    useImage(GetParam().image);
    // The interface starts disabled, so the test can see that a damaged-image run enables it.
    device.setEnabled(false);

    runToEnd();

    EXPECT_TRUE(device.getSends().empty());
    // No clock calls at all: the image is rejected before the automatic 2000 ms wait, not after
    // it.
    EXPECT_TRUE(clock.calls().empty());
    EXPECT_EQ(protocol->getStatusText(), "Firmware image is damaged: nothing was sent");
    EXPECT_TRUE(protocol->lastRunFoundDamagedImage());
    EXPECT_TRUE(device.isEnabled());
    EXPECT_EQ(protocol->getProgress(), 0.0);
    EXPECT_TRUE(listener->synchronousProgress().empty());
    const auto requests = getEndReports();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].outcome, Outcome::damagedImage);

    // A listener woken by the text can already tell why the run ended.
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [&] {
            return !listener->notices.empty() && listener->notices.back().status == protocol->getStatusText();
        }));
    EXPECT_EQ(listener->notices.back().outcome, Outcome::damagedImage);
}

// Each image breaks the framing in its own way: bytes outside a message, a message never closed,
// an empty image, or a status or realtime byte inside a message.
INSTANTIATE_TEST_SUITE_P(
    Images, SysexUploadDamaged,
    ::testing::Values(DamagedCase{"StrayByteAtTheStart", {0x00, 0xf0, 0x01, 0xf7}},
                      DamagedCase{"StrayByteBetweenMessages", {0xf0, 0x01, 0xf7, 0x55, 0xf0, 0x02, 0xf7}},
                      DamagedCase{"StrayByteAtTheEnd", {0xf0, 0x01, 0xf7, 0x00}},
                      DamagedCase{"TruncatedLastMessage", {0xf0, 0x01, 0xf7, 0xf0, 0x02, 0x03}},
                      DamagedCase{"Empty", {}}, DamagedCase{"LoneF7", {0xf7}}, DamagedCase{"LoneF0", {0xf0}},
                      // A status byte inside a message would cut it short on the wire.
                      DamagedCase{"MessageLackingItsF7BeforeTheNext", {0xf0, 0x01, 0x02, 0xf0, 0x03, 0xf7}},
                      DamagedCase{"ChannelStatusInsideAMessage",
                                  {0xf0, 0x01, 0xf7, 0xf0, 0x90, 0x3c, 0x40, 0xf7}},
                      DamagedCase{"RealtimeByteInsideAMessage", {0xf0, 0x01, 0xf8, 0x02, 0xf7}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SysexUploadTestFixture, ADamagedImageWithoutAutomaticUpdateReportsNoEndAndIsAnnouncedEachRun)
{
    // A stray byte after an otherwise valid message makes the image damaged; without autoUpdate,
    // no end report is filed.
    useImage(Bytes{0xf0, 0x01, 0xf7, 0x00});
    runToEnd();
    EXPECT_TRUE(device.getSends().empty());
    EXPECT_TRUE(protocol->lastRunFoundDamagedImage());
    EXPECT_TRUE(getEndReports().empty());

    // A second run has the same text to show, yet its listeners still hear of it.
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !listener->notices.empty(); }));
    // Clearing the notices lets the next wait prove that the second run announced itself even
    // though it shows the same text.
    listener->notices.clear();
    runToEnd();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !listener->notices.empty(); }));
    EXPECT_EQ(listener->notices.back().outcome, Outcome::damagedImage);
    EXPECT_TRUE(protocol->lastRunFoundDamagedImage());
    EXPECT_TRUE(device.getSends().empty());
}

//==============================================================================
// The message thread blocks in waitForThreadToExit, as the window's close
// handler does, while the upload thread needs the message-thread lock.
struct LockCase
{
    const char* name;
    Bytes image;
    bool interfaceEnabled; // so that the change the run would make shows
};

class SysexUploadLock : public SysexUploadTestFixture, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(SysexUploadLock, GivesUpWhenTheWaitingMessageThreadAsksItToExit)
{
    autoUpdate = true;
    useImage(GetParam().image);
    device.setEnabled(GetParam().interfaceEnabled);
    // Counted before the run, so the check below shows the upload thread changed no component.
    const auto changesBefore = device.getEnablements().size();

    protocol->startUpload();
    EXPECT_FALSE(protocol->waitForThreadToExit(200)); // held off by this thread
    // Only the exit request frees the upload thread: its attempt to take the message-thread lock
    // gives up, and the run ends without sending anything or changing the interface.
    protocol->signalThreadShouldExit();
    EXPECT_TRUE(protocol->waitForThreadToExit(5000));

    EXPECT_TRUE(device.getSends().empty());
    EXPECT_EQ(device.getEnablements().size(), changesBefore); // no component touched
    EXPECT_TRUE(getEndReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, SysexUploadLock,
                         ::testing::Values(LockCase{"AtTheFirstPass", threeMessages, true},
                                           LockCase{"AfterADamagedImage", {0xf0, 0x01}, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SysexUploadTestFixture, TheProgressNoticeGivesUpTheLockOnAnExitRequest)
{
    useImage(threeMessages);
    holdAtCall(0); // the first pause; its progress notice comes next
    protocol->startUpload();
    waitUntilHeld();

    // Once released, the thread finishes the first pause and reaches the progress notice, which
    // needs the message-thread lock that this waiting thread is not serving.
    gate.open.signal();
    EXPECT_FALSE(protocol->waitForThreadToExit(200)); // held off by this thread
    protocol->signalThreadShouldExit();
    EXPECT_TRUE(protocol->waitForThreadToExit(5000));

    EXPECT_EQ(device.getSends().size(), 1u);
    EXPECT_TRUE(listener->synchronousProgress().empty());
    // The single enablement is the disabling made with the first send, before the hold; the notice
    // due after the pause is never delivered.
    EXPECT_EQ(device.getEnablements().size(), 1u);
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::stopped);
}
} // namespace

namespace
{
//==============================================================================
struct SendFailureCase
{
    const char* name;
    int failAt; ///< 1-based message whose send fails
    bool automatic;
    std::vector<Bytes> attempted;
    std::vector<int> clockCalls; ///< ms of every pause and wait, in order
    // Shown progress after the failure counts only the messages before the failed one, e.g. 3 of 9
    // bytes, 0.33, when the second fails.
    double progress;
};

class SysexUploadSendFailure : public SysexUploadTestFixture,
                               public ::testing::WithParamInterface<SendFailureCase>
{
};

TEST_P(SysexUploadSendFailure, StopsAtOnceSaysSoGivesTheControlsBackAndStartsAfreshNextTime)
{
    const auto& c = GetParam();
    autoUpdate = c.automatic;
    useImage(threeMessages);
    // The send of message failAt fails, but its bytes still appear among the device's sends, which
    // is why attempted includes it.
    device.failFrom = c.failAt;

    runToEnd();

    std::vector<Bytes> attempted;
    for (const auto& send : device.getSends())
        attempted.push_back(send.bytes);
    EXPECT_EQ(attempted, c.attempted);
    std::vector<int> calls;
    for (const auto& call : clock.calls())
        calls.push_back(call.ms);
    // No pause after the failed message, no completion pause.
    EXPECT_EQ(calls, c.clockCalls);
    EXPECT_EQ(protocol->getStatusText(),
              "Sending failed: the MIDI output is gone. Reconnect it and press update again");
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::sendFailed);
    EXPECT_TRUE(device.isEnabled());
    EXPECT_DOUBLE_EQ(protocol->getProgress(), c.progress);
    const auto endReports = getEndReports();
    if (c.automatic)
    {
        ASSERT_EQ(endReports.size(), 1u);
        EXPECT_EQ(endReports[0].outcome, Outcome::sendFailed);
        EXPECT_TRUE(endReports[0].interfaceEnabled);
    }
    else
    {
        EXPECT_TRUE(endReports.empty());
    }

    // Once the port takes bytes again, the next press sends the whole image from its first byte.
    autoUpdate = false;
    // With failFrom back at 0, every send succeeds.
    device.failFrom = 0;
    const auto before = device.getSends().size();
    runToEnd();
    const auto sends = device.getSends();
    ASSERT_EQ(sends.size(), before + 3);
    EXPECT_EQ(sends[before].bytes, (Bytes{0xf0, 0x01, 0xf7}));
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

// The three messages of threeMessages, named for the expected attempts below.
const Bytes first{0xf0, 0x01, 0xf7};
const Bytes second{0xf0, 0x02, 0x03, 0xf7};
const Bytes third{0xf0, 0xf7};

// FirstMessage fails before any pause, SecondMessage reaches one pause, and LastMessageAutomatic
// adds the 2000 ms wait before its two pauses.
INSTANTIATE_TEST_SUITE_P(
    Places, SysexUploadSendFailure,
    ::testing::Values(SendFailureCase{"FirstMessage", 1, false, {first}, {}, 0.0},
                      SendFailureCase{"SecondMessage", 2, false, {first, second}, {300}, 0.33},
                      SendFailureCase{
                          "LastMessageAutomatic", 3, true, {first, second, third}, {2000, 300, 300}, 0.78}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace
