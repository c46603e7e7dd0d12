/*
 * Runs the sysex upload protocol on the real upload clock and measures wall time with the
 * high-resolution millisecond counter. The tests check that a run takes its pauses, that an exit
 * request lets a running pause finish, and that an exit request or destruction ends the automatic
 * wait or the completion pause quickly. Each test builds the protocol over a tiny image and a fake
 * interface that records sends and enablement changes, and counts the automatic end reports.
 */
#include "SysexUploadFakeInterface.h"
#include "SysexUploadImageFile.h"
#include "TestSupport.h"
#include "upload/AutoUpdate.h"
#include "upload/BasicSysexProtocolClass.h"
#include "upload/RealUploadClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using Outcome = BasicSysexProtocolClass::Outcome;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** A protocol on the real clock over a tiny image. */
class SysexUploadRealTime : public ::testing::Test
{
protected:
    ~SysexUploadRealTime() override
    {
        // The protocol goes first, then the shared autoUpdate flag is cleared so the next test
        // starts without it.
        protocol.reset();
        autoUpdate = false;
    }

    void useImage(const std::vector<std::uint8_t>& bytes)
    {
        imageFile = std::make_unique<SysexUploadImageFile>(bytes);
        BasicSysexProtocolClass::Reports counting;
        // Counts automatic end reports; the wait tests expect none when a run is cut short.
        counting.automaticEnd = [this](Outcome) { ++reports; };
        protocol = std::make_unique<BasicSysexProtocolClass>(&device, imageFile->get(), clock, counting);
    }

    bool statusBecomes(const juce::String& text, int timeoutMs)
    {
        return testsupport::runMessageLoopUntil([&] { return protocol->getStatusText() == text; }, timeoutMs);
    }

    double destroyProtocol()
    {
        const auto start = now();
        protocol.reset();
        // Milliseconds that destroying the protocol took, whatever its thread was doing.
        return now() - start;
    }

    SysexUploadFakeInterface device;
    std::unique_ptr<SysexUploadImageFile> imageFile;
    std::unique_ptr<BasicSysexProtocolClass> protocol;
    RealUploadClock clock;
    std::atomic<int> reports{0};
};

TEST_F(SysexUploadRealTime, ATwoMessageRunTakesItsPausesAndTheCompletionPause)
{
    useImage({0xf0, 0x01, 0xf7, 0xf0, 0x02, 0xf7});
    const auto start = now();
    protocol->startUpload();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !protocol->isThreadRunning(); }, 30000));
    const auto took = now() - start;

    // Two 300 ms pauses plus the 5000 ms completion pause make 5600 ms; 2 ms of slack covers timer
    // granularity.
    EXPECT_GE(took, 2 * 300 + 5000 - 2.0);
    EXPECT_LT(took, 20000.0);
    EXPECT_EQ(device.getSends().size(), 2u);
    EXPECT_EQ(protocol->getStatusText(), "Please turn power off and on again");
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::completed);
}

TEST_F(SysexUploadRealTime, AnExitRequestDuringAPauseLetsThePauseFinish)
{
    useImage({0xf0, 0x01, 0xf7, 0xf0, 0x02, 0xf7});
    std::atomic<double> sentAt{0.0};
    device.onSend = [&]
    {
        sentAt = now();
        // The exit request comes during the first send, so it meets the pause after it; the test
        // expects that pause to run in full and no second send.
        protocol->signalThreadShouldExit();
    };
    protocol->startUpload();
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !protocol->isThreadRunning(); }, 10000));
    const auto ended = now();

    EXPECT_GE(ended - sentAt.load(), 300 - 2.0);
    EXPECT_EQ(device.getSends().size(), 1u);
    EXPECT_EQ(protocol->getStatusText(), "Uploading firmware");
    EXPECT_EQ(protocol->getLastOutcome(), Outcome::stopped);
}

TEST_F(SysexUploadRealTime, TheCloseHandlersWaitEndsWellWithinTheAutomaticWait)
{
    // With autoUpdate set, the run starts with its automatic wait, which is still going while the
    // status reads "Uploading firmware".
    autoUpdate = true;
    useImage({0xf0, 0x01, 0xf7});
    protocol->startUpload();
    ASSERT_TRUE(statusBecomes("Uploading firmware", 5000));

    const auto start = now();
    protocol->signalThreadShouldExit();
    EXPECT_TRUE(protocol->waitForThreadToExit(5000));
    EXPECT_LT(now() - start, 1500.0);
    EXPECT_TRUE(device.getSends().empty());
    EXPECT_EQ(reports.load(), 0);
}

TEST_F(SysexUploadRealTime, DestroyingDuringTheAutomaticWaitEndsTheThreadAtOnce)
{
    autoUpdate = true;
    useImage({0xf0, 0x01, 0xf7});
    protocol->startUpload();
    ASSERT_TRUE(statusBecomes("Uploading firmware", 5000));

    EXPECT_LT(destroyProtocol(), 1500.0);
    EXPECT_TRUE(device.getSends().empty());
    EXPECT_EQ(reports.load(), 0);
}

TEST_F(SysexUploadRealTime, DestroyingDuringTheCompletionPauseEndsTheThreadAtOnce)
{
    useImage({0xf0, 0x01, 0xf7});
    protocol->startUpload();
    // "Update completed" means the last message is sent and the completion pause has begun.
    ASSERT_TRUE(statusBecomes("Update completed", 5000));

    EXPECT_LT(destroyProtocol(), 3000.0);
    const auto enablements = device.getEnablements();
    ASSERT_EQ(enablements.size(), 1u); // disabled at the pass, never enabled by a stopped run
    EXPECT_FALSE(enablements[0].enabled);
}
} // namespace
