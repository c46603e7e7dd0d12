// Long messages through the test winmm.dll, which plays its queue at MIDI
// speed and refuses a buffer of 64 KB or more, as a real driver does.
#include "wine/DriverLog.h"
#include "wine/WineFixture.h"

#include <ostream>

namespace
{
using wine::DriverLog;
using wine::WineTest;

constexpr double wireMsPerByte = 0.32;

/** An image of messages of the lengths given, made as writeImage makes them. */
struct ImageCase
{
    const char* name;
    int messages;
    int length; ///< bytes of each message, F0 and F7 included
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongMessages : public WineTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(LongMessages, ArriveWholeInPacedBuffersWithTheFullPauseAfterEach)
{
    const auto& c = GetParam();
    useTestDriver();
    const auto image = writeImage("long.syx", c.messages, c.length);
    const auto run = runThroughPipe({"--autoupdate", "--file", windowsPath(image)}, {}, "winmm=n,b");
    EXPECT_EQ(run.status, 0) << run.out;

    const DriverLog log(runFile("winmm.log"));
    juce::MemoryBlock expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    const auto* first = static_cast<const juce::uint8*>(expected.getData());
    const std::vector<juce::uint8> imageBytes(first, first + expected.getSize());
    EXPECT_TRUE(log.wireBytes() == imageBytes)
        << "the wire got " << log.wireBytes().size() << " bytes of the " << imageBytes.size();
    EXPECT_EQ(log.count("REFUSED"), 0);
    EXPECT_EQ(log.count("RESET"), 0) << "a send that went well never resets the driver";
    for (const auto length : log.bufferLengths())
    {
        ASSERT_GT(length, 0);
        ASSERT_LT(length, 65536) << "winmm takes no buffer of 64 KB or more";
    }
    // Two messages' worth of buffers at most: the sender keeps close to the wire.
    EXPECT_GE(log.mostInFlight(), 1);
    EXPECT_LE(log.mostInFlight(), 16);

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(c.messages));
    for (std::size_t i = 1; i < messages.size(); ++i)
        EXPECT_GE(messages[i].firstByteMs - messages[i - 1].lastByteEndMs, 290.0)
            << "pause before message " << i;
    // A wire that fell idle in the middle of a message would stretch it.
    for (const auto& message : messages)
        EXPECT_LE(message.lastByteEndMs - message.firstByteMs,
                  message.bytes.size() * wireMsPerByte * 1.5 + 2000);

    // The progress lines reach the pipe: the first, and the last with status 0.
    const auto total = juce::String(c.messages * c.length);
    EXPECT_TRUE(run.out.startsWith("start\t0\t0\t" + total + "\t")) << run.out;
    EXPECT_TRUE(run.out.contains("\nend\t100\t" + total + "\t" + total + "\t0.0\t")) << run.out;
    EXPECT_TRUE(run.out.trimEnd().endsWith("\t0")) << run.out;
}

const ImageCase images[] = {
    {"OneMessageOf70000Bytes", 1, 70000},
    {"OneMessageOf200000Bytes", 1, 200000},
    {"BankOf104016BytesInEightMessages", 8, 13002},
};

INSTANTIATE_TEST_SUITE_P(Images, LongMessages, ::testing::ValuesIn(images),
                         [](const ::testing::TestParamInfo<ImageCase>& row)
                         { return std::string(row.param.name); });

TEST_F(WineTest, ClosingTheWindowThreeSecondsIntoALongMessageEndsWithinFiveSeconds)
{
    useTestDriver();
    const auto image = writeImage("long.syx", 1, 65000);
    auto app = start({"--autoupdate", "--file", windowsPath(image)}, {}, "winmm=n,b");
    const auto logFile = runFile("winmm.log");
    // From the first buffer handed over: a wire line is only logged once its bytes are out.
    ASSERT_TRUE(waitUntil([&] { return DriverLog(logFile).count("QUEUED") > 0; }, 60000))
        << "the message never reached the driver:\n"
        << logFile.loadFileAsString();
    juce::Thread::sleep(3000);
    const auto windows = titledWindowsOf(app->getPid());
    ASSERT_EQ(windows.size(), 1);

    const auto closedAt = juce::Time::getMillisecondCounter();
    clickCloseButton(windows[0]);
    ASSERT_TRUE(app->waitForExit(5000)) << "the updater did not end within 5 s of its window being closed";
    const auto tookMs = juce::Time::getMillisecondCounter() - closedAt;
    EXPECT_LE(tookMs, 5000u);
    EXPECT_EQ(app->exitStatus(), 2);
    std::cout << "ended " << tookMs << " ms after the close" << std::endl;

    const DriverLog log(logFile);
    const auto sent = log.wireBytes().size();
    // 3 s is about 9400 bytes; the pieces not yet handed over never go.
    EXPECT_GE(sent, 3000u);
    EXPECT_LT(sent, 40000u);
    EXPECT_EQ(log.count("REFUSED"), 0);
}

TEST_F(WineTest, ADeviceGoneMidUploadEndsWithThreeAndNothingAfterTheFailedBuffer)
{
    useTestDriver();
    // Four messages of 1500 bytes; the device goes 2500 bytes in, in the second.
    const auto image = writeImage("bank.syx", 4, 1500);
    const auto run = runThroughPipe({"--autoupdate", "--file", windowsPath(image)},
                                    {{"DAVIRODIR_TEST_WINMM_GONE_AFTER", "2500"}}, "winmm=n,b");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_TRUE(run.out.trimEnd().endsWith("\t3")) << run.out;

    const DriverLog log(runFile("winmm.log"));
    juce::MemoryBlock expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    const auto* first = static_cast<const juce::uint8*>(expected.getData());
    EXPECT_TRUE(log.wireBytes() == std::vector<juce::uint8>(first, first + 2500))
        << "the wire got " << log.wireBytes().size() << " bytes, not the image's first 2500";
    EXPECT_EQ(log.count("GONE"), 1);
    ASSERT_EQ(log.count("REFUSED"), 1) << "the sender must stop at the first refused buffer";
    const auto& kinds = log.kinds();
    const auto refused = std::find(kinds.begin(), kinds.end(), "REFUSED");
    EXPECT_EQ(std::count(refused, kinds.end(), "QUEUED"), 0) << "a buffer was handed over after the refusal";
}
} // namespace
