#include "e2e/E2eFixture.h"

namespace
{
using e2e::AppProcess;
using e2e::E2eTest;

TEST_F(E2eTest, AutomaticUpdateSendsTheImageToTheChosenPortAndQuitsWithZero)
{
    const auto image = writeImage("small.syx", 4, 30);
    AppProcess app({"--autoupdate", "--outputid", "2", "--file", image.getFullPathName().toStdString()},
                   environment());
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForExit(60000)) << "the automatic update did not quit by itself";
    EXPECT_EQ(app.exitStatus(), 0);

    juce::MemoryBlock sent, expected;
    ASSERT_TRUE(captured("Port B", ".syx").loadFileAsData(sent));
    ASSERT_TRUE(image.loadFileAsData(expected));
    EXPECT_EQ(sent, expected) << "the device must get exactly the image, in order";
    EXPECT_FALSE(captured("Port A", ".syx").exists()) << "the first port was never to be opened";

    const auto log = sends("Port B");
    ASSERT_EQ(log.size(), 4u);
    // The log's clock starts when the port last opened: the selection's own
    // re-open comes a moment after the 2000 ms wait has begun.
    EXPECT_GE(log[0].startMs, 1950.0) << "the automatic update waits 2000 ms first";
    for (size_t i = 0; i < log.size(); ++i)
    {
        EXPECT_EQ(log[i].bytes, 30);
        EXPECT_GE(log[i].endMs - log[i].startMs, 30 * 0.32 * 0.9) << "wire time of message " << i;
        if (i > 0)
        {
            EXPECT_GE(log[i].startMs - log[i - 1].endMs, 300.0) << "pause before message " << i;
        }
    }
}

// Through main, JUCE's argument array (which quotes an argument holding
// blanks) and the join: the path arrives as the shell handed it over, blanks
// and a run of two included. A path that did not arrive would raise the
// file alert and send the built-in image instead.
TEST_F(E2eTest, AFilePathWithBlanksArrivesWholeThroughTheRealExecutable)
{
    const auto image = writeImage("My  Firmware 1.syx", 3, 20);
    AppProcess app({"--autoupdate", "--file", image.getFullPathName().toStdString()}, environment());
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForExit(60000)) << "the automatic update did not quit by itself";
    EXPECT_EQ(app.exitStatus(), 0);

    juce::MemoryBlock sent, expected;
    ASSERT_TRUE(captured("Port A", ".syx").loadFileAsData(sent));
    ASSERT_TRUE(image.loadFileAsData(expected));
    EXPECT_EQ(sent, expected);
}

TEST_F(E2eTest, AutomaticUpdateOfADamagedImageSendsNothingAndFails)
{
    juce::MemoryBlock bytes("\xF0\x7D\x01\xF7\x00\xF0\x7D\x02\xF7", 9);
    const auto image = writeBytes("damaged.syx", bytes);
    AppProcess app({"--autoupdate", "--file", image.getFullPathName().toStdString()}, environment());
    ASSERT_TRUE(app.waitForExit(30000)) << "a damaged image must not leave the updater hanging";
    EXPECT_NE(app.exitStatus(), 0);
    EXPECT_EQ(captured("Port A", ".syx").getSize(), 0);
    EXPECT_TRUE(sends("Port A").empty());
}

// Nobody is at the window to answer an alert: an id naming no port ends the
// run at once, the ports listed as --list-outputs lists them.
TEST_F(E2eTest, AutomaticUpdateWithoutThatDeviceEndsAtOnceListingThePorts)
{
    testsupport::TemporaryDirectory streams;
    AppProcess app({"--autoupdate", "--outputid", "99"}, environment(), streams.file("out"),
                   streams.file("err"));
    ASSERT_TRUE(app.waitForExit(15000)) << "the updater did not end by itself";
    EXPECT_EQ(app.exitStatus(), 6);
    EXPECT_EQ(streams.file("err").loadFileAsString(),
              "Davirodir: --outputid 99: there is no output 99 (2 outputs, 0 inputs; see --list-outputs and "
              "--list-inputs). Nothing was sent.\n"
              "The outputs, as --list-outputs lists them:\n1\tPort A\n2\tPort B\n");
    EXPECT_EQ(capture.get().getNumberOfChildFiles(juce::File::findFiles), 0) << "no port was opened";
}

TEST_F(E2eTest, ClosingTheWindowMidUploadStopsTheSendingAndEnds)
{
    const auto image = writeImage("long.syx", 40, 100);
    AppProcess app({"--autoupdate", "--file", image.getFullPathName().toStdString()}, environment());
    ASSERT_TRUE(waitUntil([&] { return sends("Port A").size() >= 2; }, 30000)) << "the upload never started";
    const auto windows = e2e::visibleWindowsOf(app.getPid());
    ASSERT_EQ(windows.size(), 1);

    const auto closedAt = juce::Time::getMillisecondCounter();
    clickCloseButton(windows[0]);
    ASSERT_TRUE(app.waitForExit(5000)) << "the updater did not end after its window was closed";
    EXPECT_LT(juce::Time::getMillisecondCounter() - closedAt, 3000u);
    EXPECT_EQ(app.exitStatus(), 2) << "a cut-short automatic update must not end as a success";

    const auto sentCount = sends("Port A").size();
    EXPECT_LT(sentCount, 40u);
    juce::MemoryBlock sent;
    captured("Port A", ".syx").loadFileAsData(sent);
    EXPECT_EQ(sent.getSize(), sentCount * 100) << "only whole messages left";
}

TEST_F(E2eTest, ASecondStartDuringAnUpdateEndsAtOnceAndChangesNothing)
{
    const auto image = writeImage("first.syx", 6, 50);
    AppProcess first({"--autoupdate", "--file", image.getFullPathName().toStdString()}, environment());
    ASSERT_TRUE(waitUntil([&] { return sends("Port A").size() >= 1; }, 30000));

    const auto other = writeImage("second.syx", 2, 10);
    AppProcess second({"--autoupdate", "--outputid", "2", "--file", other.getFullPathName().toStdString()},
                      environment());
    EXPECT_TRUE(second.waitForExit(10000)) << "the second instance did not end at once";
    EXPECT_EQ(second.exitStatus(), 5);

    ASSERT_TRUE(first.waitForExit(60000));
    EXPECT_EQ(first.exitStatus(), 0);
    EXPECT_EQ(sends("Port A").size(), 6u);
    EXPECT_FALSE(captured("Port B", ".syx").exists());
}
} // namespace

namespace
{
using e2e::AppProcess;
using e2e::E2eTest;

// Where the panel's controls are in the main window: the title bar is 26 pixels high.
constexpr int titleBar = 26;
constexpr int selectorX = 325, selectorY = titleBar + 140;
constexpr int updateX = 593, updateY = titleBar + 230;

/** The real executable in its window, over virtual outputs listed in a file
    the test rewrites as devices come and go; chosen and updated by clicks. */
class PluggedPortsTest : public E2eTest
{
protected:
    /** Starts the updater on image and waits for its one window. */
    void start(const juce::File& image)
    {
        app = std::make_unique<AppProcess>(
            std::vector<std::string>{"--file", image.getFullPathName().toStdString()},
            std::map<std::string, std::string>{
                {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", outputs.getFullPathName().toStdString()},
                {"DAVIRODIR_VIRTUAL_MIDI_CAPTURE", capture.get().getFullPathName().toStdString()}});
        ASSERT_TRUE(waitUntil(
            [&]
            {
                windows = e2e::visibleWindowsOf(app->getPid());
                return windows.size() == 1;
            },
            20000));
    }

    /** Chooses the first port below "(Disconnected)" and presses update. */
    void chooseThePortAndUpdate()
    {
        clickInWindow(windows[0], selectorX, selectorY);
        e2e::runCommand("sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Return; sleep 0.5");
        clickInWindow(windows[0], updateX, updateY);
    }

    /** Whether the port's capture holds exactly the image. */
    bool capturedIs(const juce::String& port, const juce::File& image)
    {
        juce::MemoryBlock sent, expected;
        captured(port, ".syx").loadFileAsData(sent);
        image.loadFileAsData(expected);
        return sent == expected;
    }

    const juce::File outputs = images.file("outputs.txt");
    std::unique_ptr<AppProcess> app;
    juce::StringArray windows;
};

TEST_F(PluggedPortsTest, AnInterfacePluggedInAfterTheStartCanBeChosenAndUpdated)
{
    ASSERT_TRUE(outputs.create());
    const auto image = writeImage("plugged.syx", 3, 40);
    ASSERT_NO_FATAL_FAILURE(start(image));

    ASSERT_TRUE(outputs.replaceWithText("Zodeduri MIDI\n"));
    e2e::runCommand("sleep 1.5"); // the selector looks twice a second
    chooseThePortAndUpdate();

    ASSERT_TRUE(waitUntil([&] { return sends("Zodeduri MIDI").size() == 3; }, 20000))
        << "the plugged-in port was not chosen and updated";
    EXPECT_TRUE(capturedIs("Zodeduri MIDI", image));
}

TEST_F(PluggedPortsTest, APortPulledOutMidUploadCanBeChosenAgainAndTakesTheWholeImage)
{
    ASSERT_TRUE(outputs.replaceWithText("Zodeduri MIDI\n"));
    const auto image = writeImage("recover.syx", 6, 1000);
    ASSERT_NO_FATAL_FAILURE(start(image));

    chooseThePortAndUpdate();
    ASSERT_TRUE(waitUntil([&] { return sends("Zodeduri MIDI").size() >= 2; }, 20000));
    ASSERT_TRUE(outputs.replaceWithText(""));
    e2e::runCommand("sleep 2.5"); // the send in progress ends, the next fails
    const auto sentBeforeThePull = sends("Zodeduri MIDI").size();
    EXPECT_GE(sentBeforeThePull, 2u);
    EXPECT_LT(sentBeforeThePull, 6u) << "the pull came too late to fail a send";

    ASSERT_TRUE(outputs.replaceWithText("Zodeduri MIDI\n"));
    e2e::runCommand("sleep 1.5"); // the selector looks twice a second
    chooseThePortAndUpdate();

    // Opening the port again starts its capture afresh: the second run alone.
    ASSERT_TRUE(waitUntil([&] { return sends("Zodeduri MIDI").size() == 6; }, 30000))
        << "after the failed run the port could not be chosen and updated again";
    EXPECT_TRUE(capturedIs("Zodeduri MIDI", image));
    EXPECT_TRUE(app->isRunning());
}
} // namespace

namespace
{
TEST_F(E2eTest, AnAutomaticUpdatePrintsItsProgressLinesForTheDrivingProgram)
{
    const auto image = writeImage("lines.syx", 4, 24);
    int status = -1;
    const auto output =
        e2e::runCommand("DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A' '" + juce::String(e2e::appPath()) +
                            "' --autoupdate --file '" + image.getFullPathName() + "'",
                        &status);
    EXPECT_EQ(status, 0);
    // 96 bytes at 320 us each, 300 ms after each of 4 messages, then the 5000 ms pause.
    EXPECT_EQ(output, "start\t0\t0\t96\t6.2\n"
                      "progress\t25\t24\t96\t5.9\n"
                      "progress\t50\t48\t96\t5.6\n"
                      "progress\t75\t72\t96\t5.3\n"
                      "progress\t100\t96\t96\t5.0\n"
                      "end\t100\t96\t96\t0.0\tcompleted\t0\n");
}

TEST_F(E2eTest, AtHalfSpeedEachMessageTakesTwiceItsWireTimeAndTheLinesCountWithIt)
{
    const auto image = writeImage("slow.syx", 4, 240);
    int status = -1;
    const auto output =
        e2e::runCommand("DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A' DAVIRODIR_VIRTUAL_MIDI_CAPTURE='" +
                            capture.get().getFullPathName() + "' '" + juce::String(e2e::appPath()) +
                            "' --autoupdate --speed 50 --file '" + image.getFullPathName() + "'",
                        &status);
    EXPECT_EQ(status, 0);
    // 960 bytes at 640 us each, 300 ms after each of 4 messages, then the 5000 ms pause.
    EXPECT_TRUE(juce::String(output).startsWith("start\t0\t0\t960\t6.8\nprogress\t25\t240\t960\t6.4\n"))
        << output;
    const auto log = sends("Port A");
    ASSERT_EQ(log.size(), 4u);
    for (const auto& send : log)
    {
        // 240 bytes: 76.8 ms at full speed, 153.6 ms at half.
        EXPECT_GE(send.endMs - send.startMs, 153.0);
        EXPECT_LT(send.endMs - send.startMs, 2000.0);
    }
    juce::MemoryBlock sent, expected;
    captured("Port A", ".syx").loadFileAsData(sent);
    image.loadFileAsData(expected);
    EXPECT_EQ(sent, expected);
}

TEST_F(E2eTest, AnAutomaticUpdateOnADeviceThatStopsTakingDataGivesUpWithStatus3)
{
    const auto image = writeImage("stall.syx", 4, 24);
    int status = -1;
    const auto began = juce::Time::getMillisecondCounter();
    const auto output = e2e::runCommand(
        "DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A' DAVIRODIR_VIRTUAL_MIDI_STALL_FROM=3 "
        "timeout 120 '" +
            juce::String(e2e::appPath()) + "' --autoupdate --file '" + image.getFullPathName() + "'",
        &status);
    const auto tookMs = juce::Time::getMillisecondCounter() - began;
    EXPECT_EQ(status, 3);
    // Two messages went; the third never did, and nothing says it did.
    EXPECT_EQ(output, "start\t0\t0\t96\t6.2\n"
                      "progress\t25\t24\t96\t5.9\n"
                      "progress\t50\t48\t96\t5.6\n"
                      "end\t50\t48\t96\t0.0\tsend-failed\t3\n");
    EXPECT_GE(tookMs, 30000u) << "gave up before the device had been silent for 30 s";
    EXPECT_LT(tookMs, 90000u);
}

TEST_F(E2eTest, ADamagedImageEndsItsProgressLinesWithItsStatus)
{
    juce::MemoryBlock damaged;
    damaged.append("\xF0\x01\xF7\x00", 4);
    const auto image = writeBytes("damaged-lines.syx", damaged);
    int status = -1;
    const auto output =
        e2e::runCommand("DAVIRODIR_VIRTUAL_MIDI_OUTPUTS='Port A' '" + juce::String(e2e::appPath()) +
                            "' --autoupdate --file '" + image.getFullPathName() + "'",
                        &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "end\t0\t0\t4\t0.0\tdamaged\t1\n");
}
} // namespace
