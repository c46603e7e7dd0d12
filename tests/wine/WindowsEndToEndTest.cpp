/*
 * Drives the Windows build of the updater under Wine from the outside. Each test writes a SysEx
 * image, starts the executable with switches and environment variables that set up virtual MIDI
 * ports or a test winmm.dll, and then checks what reached each port, the gaps between messages,
 * the windows shown and the exit status. Virtual ports leave capture files named after the port,
 * read back through captured() and capture. The test driver writes a log that DriverLog turns into
 * messages, line counts and raw wire bytes. Window tests wait for the single titled window, then
 * click at fixed spots and send keys through xdotool, with sleeps that give the app time to react
 * between steps.
 */
#include "wine/DriverLog.h"
#include "wine/WineFixture.h"

#include <ostream>

namespace
{
using wine::DriverLog;
using wine::WineTest;

TEST_F(WineTest, AutomaticUpdateSendsTheImageToTheSecondPortAndQuitsWithZero)
{
    // Four messages of 30 bytes; --outputid 2 selects port B, so port A's capture must stay
    // absent.
    const auto image = writeImage("small.syx", 4, 30);
    auto app = start({"--autoupdate", "--outputid", "2", "--file", windowsPath(image)}, virtualPorts());
    ASSERT_TRUE(app->started());
    ASSERT_TRUE(app->waitForExit(90000)) << "the automatic update did not quit by itself";
    EXPECT_EQ(app->exitStatus(), 0);

    juce::MemoryBlock sent, expected;
    ASSERT_TRUE(captured("B", ".syx").loadFileAsData(sent)) << "nothing captured for port B";
    ASSERT_TRUE(image.loadFileAsData(expected));
    EXPECT_EQ(sent, expected) << "the device must get exactly the image, in order";
    EXPECT_FALSE(captured("A", ".syx").exists()) << "the first port was never to be opened";

    // sends() has one entry per message with start and end times; each gap runs from the end of
    // one message to the start of the next, so four messages give three gaps, each at least 300
    // ms.
    const auto log = sends("B");
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i].startMs - log[i - 1].endMs, 300.0) << "pause before message " << i;
}

TEST_F(WineTest, AutomaticUpdateOfADamagedImageSendsNothingAndEndsWithOne)
{
    // The second message lacks its F7.
    const auto image = writeBytes("damaged.syx", juce::MemoryBlock("\xF0\x7D\x01\xF7\x00\xF0\x7D\x02", 8));
    // Without --outputid the checks watch port A; the damaged image must be refused before any
    // byte goes out, so A's capture is empty and its send log has no entries.
    auto app = start({"--autoupdate", "--file", windowsPath(image)}, virtualPorts());
    ASSERT_TRUE(app->waitForExit(60000)) << "a damaged image must not leave the updater hanging";
    EXPECT_EQ(app->exitStatus(), 1);
    EXPECT_EQ(captured("A", ".syx").getSize(), 0);
    EXPECT_TRUE(sends("A").empty());
}

TEST_F(WineTest, ClosingTheWindowMidUploadEndsWithTwo)
{
    // Forty messages of 100 bytes keep the upload going long enough that the close after the
    // second message lands mid-upload; fewer than 40 sends afterwards shows the close cut it
    // short.
    const auto image = writeImage("long.syx", 40, 100);
    auto app = start({"--autoupdate", "--file", windowsPath(image)}, virtualPorts());
    ASSERT_TRUE(waitUntil([&] { return sends("A").size() >= 2; }, 60000)) << "the upload never started";
    const auto windows = titledWindowsOf(app->getPid());
    ASSERT_EQ(windows.size(), 1);

    clickCloseButton(windows[0]);
    ASSERT_TRUE(app->waitForExit(5000)) << "the updater did not end after its window was closed";
    EXPECT_EQ(app->exitStatus(), 2) << "a cut-short automatic update must not end as a success";
    EXPECT_LT(sends("A").size(), 40u);
}

TEST_F(WineTest, AMissingFileShowsItsAlertBeforeTheMainWindow)
{
    // images.file only names a path; nothing is written there, so the file does not exist.
    const auto missing = images.file("missing.syx");
    // A person at the window gets the alert; an automatic run ends instead (below).
    auto app = start({"--file", windowsPath(missing)}, virtualPorts());
    ASSERT_TRUE(waitUntil([&] { return !titledWindowsOf(app->getPid()).isEmpty(); }, 60000))
        << "no window appeared";
    juce::Thread::sleep(1000); // a main window shown with the alert would be up by now
    const auto windows = titledWindowsOf(app->getPid());
    ASSERT_EQ(windows.size(), 1) << "only the alert may be up";
    // The alert is recognised by its window title, which must contain "not found".
    EXPECT_TRUE(e2e::runCommand("xdotool getwindowname " + windows[0]).contains("not found"));
    EXPECT_TRUE(app->isRunning()) << "the updater waits for the alert to be dismissed";
    // capture is the directory the virtual ports write into; no files there means no port was
    // opened.
    EXPECT_EQ(capture.get().getNumberOfChildFiles(juce::File::findFiles), 0) << "no port was opened";
}

/** An unattended command line through the Windows build, and what it must end with. */
struct UnattendedLine
{
    // Used as the test-name suffix and printed by PrintTo, so a failure shows which line ran.
    const char* what;
    std::vector<std::string> arguments; // "IMAGE" and "MISSING" stand for the files' Windows paths
    // Expected exit status: 0 when the image was sent, 6 for every refused line listed below.
    int status;
};

// googletest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const UnattendedLine& c, std::ostream* os)
{
    *os << c.what;
}

class UnattendedLines : public WineTest, public ::testing::WithParamInterface<UnattendedLine>
{
};

// The same rule as on Linux: the run ends by itself, with 0 only when port B
// (id 2) got exactly the image and port A nothing; with any other status
// nothing reached either port.
TEST_P(UnattendedLines, EndByThemselvesAndSendOnlyWhatTheyName)
{
    // Two messages of 20 bytes, written even for lines that never name the image, so the expected
    // bytes can always be loaded.
    const auto image = writeImage("small.syx", 2, 20);
    std::vector<std::string> arguments;
    // The placeholders are swapped at run time because the temporary paths only exist once the
    // fixture is set up; "MISSING" becomes the Windows path of a file that is never written.
    for (const auto& a : GetParam().arguments)
        arguments.push_back(a == "IMAGE"     ? windowsPath(image)
                            : a == "MISSING" ? windowsPath(images.file("missing.syx"))
                                             : a);
    const auto run = runThroughPipe(arguments, virtualPorts(), "", 120);
    // A status of 124 is taken as the run having been stopped rather than ending by itself.
    ASSERT_NE(run.status, 124) << "the run did not end by itself";
    EXPECT_EQ(run.status, GetParam().status) << run.out;
    juce::MemoryBlock sent, expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    // Not asserted: a refused line leaves no capture, and the block then stays empty, so the size
    // check below still holds.
    captured("B", ".syx").loadFileAsData(sent);
    if (run.status == 0)
        EXPECT_EQ(sent, expected) << "port B must get exactly the image";
    else
        EXPECT_EQ(sent.getSize(), 0u) << "nothing may be sent on a refused line";
    EXPECT_EQ(captured("A", ".syx").getSize(), 0) << "port A was never named";
}

// Id 0 is refused just like an id with no port behind it, as are a repeated --outputid, an unknown
// switch and a missing file; every one of them must end with 6 and send nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnattendedLines,
    ::testing::Values(
        UnattendedLine{"named", {"--autoupdate", "--outputid", "2", "--file", "IMAGE"}, 0},
        UnattendedLine{"noSuchPort", {"--autoupdate", "--outputid", "9", "--file", "IMAGE"}, 6},
        UnattendedLine{"idZero", {"--autoupdate", "--outputid", "0", "--file", "IMAGE"}, 6},
        UnattendedLine{"twice", {"--autoupdate", "--outputid", "2", "--outputid", "1", "--file", "IMAGE"}, 6},
        UnattendedLine{"unknownSwitch", {"--autoupdate", "--bogus", "--outputid", "2", "--file", "IMAGE"}, 6},
        UnattendedLine{"missingFile", {"--autoupdate", "--outputid", "2", "--file", "MISSING"}, 6}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

/** A port name as the environment gives it, and the capture file it names. */
struct PortName
{
    const char* what;
    // utf8 is the value placed in the outputs variable; captureUtf8 is the capture file name
    // expected, which differs when Windows refuses a character, as "MIDI: 1" gives "MIDI_ 1".
    const char* utf8;
    const char* captureUtf8;
};

void PrintTo(const PortName& c, std::ostream* os)
{
    *os << c.what;
}

class PortNames : public WineTest, public ::testing::WithParamInterface<PortName>
{
};

// Windows keeps the environment in UTF-16 and refuses some characters in file names.
TEST_P(PortNames, ReachTheExecutableWholeAndNameItsCapture)
{
    const auto& c = GetParam();
    const auto image = writeImage("two.syx", 2, 20);
    // The row's name is the whole port list, and the capture directory is passed in its Windows
    // form so the executable can write there.
    auto app = start({"--autoupdate", "--file", windowsPath(image)},
                     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", c.utf8},
                      {"DAVIRODIR_VIRTUAL_MIDI_CAPTURE", windowsPath(capture.get())}});
    ASSERT_TRUE(app->waitForExit(90000));
    EXPECT_EQ(app->exitStatus(), 0);
    juce::MemoryBlock sent, expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    // fromUTF8 keeps a non-ASCII name intact when the capture file name is built.
    EXPECT_TRUE(capture.file(juce::String::fromUTF8(c.captureUtf8) + ".syx").loadFileAsData(sent))
        << "no capture named after the port; the directory holds: "
        << capture.get().findChildFiles(juce::File::findFiles, false).size() << " files";
    EXPECT_EQ(sent, expected);
}

// The literal is split after the escapes because a following "d" is a hex digit and would
// otherwise be read as part of the last \x escape.
const PortName portNames[] = {
    {"NotAscii",
     "Z\xc3\xb6"
     "deduri Win",
     "Z\xc3\xb6"
     "deduri Win"},
    {"WithAColon", "MIDI: 1", "MIDI_ 1"},
};

INSTANTIATE_TEST_SUITE_P(Environment, PortNames, ::testing::ValuesIn(portNames),
                         [](const ::testing::TestParamInfo<PortName>& row)
                         { return std::string(row.param.what); });

/** How the test driver treats the buffers it is given. */
struct DriverCase
{
    const char* name;
    bool neverDone;         ///< takes buffers but never plays them
    size_t messagesToClose; ///< whole messages on the wire before the window is closed
};

void PrintTo(const DriverCase& c, std::ostream* os)
{
    *os << c.name;
}

class WinmmPath : public WineTest, public ::testing::WithParamInterface<DriverCase>
{
};

// The Windows MIDI output, through the test winmm.dll.
TEST_P(WinmmPath, TheBuiltInImageArrivesWholeAndInOrderAndClosingEndsTheRun)
{
    const auto& driver = GetParam();
    // The winmm=n,b override makes Wine load the native test winmm.dll before its built-in one.
    useTestDriver();
    std::map<std::string, std::string> environment;
    if (driver.neverDone)
        environment["DAVIRODIR_TEST_WINMM_NEVER_DONE"] = "1";
    auto app = start({"--autoupdate"}, environment, "winmm=n,b");
    const auto logFile = runFile("winmm.log");
    // Waits until the driver has queued a buffer and logged messagesToClose whole messages; with 0
    // for the never-finishing driver, the first QUEUED line is enough, since no message ever
    // completes.
    ASSERT_TRUE(waitUntil(
        [&]
        {
            const DriverLog log(logFile);
            return log.count("QUEUED") > 0 && log.messages().size() >= driver.messagesToClose;
        },
        60000))
        << "the test port did not get " << driver.messagesToClose << " messages:\n"
        << logFile.loadFileAsString();

    juce::MemoryBlock builtIn;
    // The run names no --file, so the built-in image from the source tree is what must arrive.
    ASSERT_TRUE(juce::File(DAVIRODIR_SOURCE_DIR "/firmware/zodeduri.syx").loadFileAsData(builtIn));
    const auto expected = e2e::splitMessages(builtIn);
    const auto received = DriverLog(logFile).messages();
    // Only a prefix is checked, because the window is closed while the upload may still be
    // running.
    ASSERT_LE(received.size(), expected.size());
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[i].bytes, expected[i]) << "message " << i;
        if (i > 0)
        {
            // Requires 290 ms between the last byte of one message and the first byte of the next,
            // against 300 ms in the virtual-port test.
            EXPECT_GE(received[i].firstByteMs - received[i - 1].lastByteEndMs, 290.0)
                << "pause before message " << i;
        }
    }

    const auto windows = titledWindowsOf(app->getPid());
    ASSERT_EQ(windows.size(), 1);
    // Both counter values are unsigned milliseconds, so their difference is compared with 5000u.
    const auto closedAt = juce::Time::getMillisecondCounter();
    clickCloseButton(windows[0]);
    ASSERT_TRUE(app->waitForExit(5000)) << "the updater did not end within 5 s of its window being closed";
    EXPECT_LE(juce::Time::getMillisecondCounter() - closedAt, 5000u);
    // Status 2 is expected even when the driver never finishes a buffer, so closing must not wait
    // for the driver to return buffers.
    EXPECT_EQ(app->exitStatus(), 2);
}

// The finishing driver gets the close after three messages; the never-finishing one gets it as
// soon as its first buffer is queued.
const DriverCase drivers[] = {
    {"DriverFinishesEachBuffer", false, 3},
    {"DriverNeverFinishesABuffer", true, 0},
};

INSTANTIATE_TEST_SUITE_P(Drivers, WinmmPath, ::testing::ValuesIn(drivers),
                         [](const ::testing::TestParamInfo<DriverCase>& row)
                         { return std::string(row.param.name); });

// Where the panel's controls are in the main window: the title bar is 26 pixels high.
constexpr int titleBar = 26;
// Client-area positions shifted down by the title bar; if the panel layout moves, these clicks
// miss the selector and the update button.
constexpr int selectorX = 325, selectorY = titleBar + 140;
constexpr int updateX = 593, updateY = titleBar + 230;

TEST_F(WineTest, APortChosenInTheWindowGetsTheImageAndNothingElse)
{
    useTestDriver();
    const auto image = writeImage("three.syx", 3, 300);
    auto app = start({"--file", windowsPath(image)}, {}, "winmm=n,b");
    juce::StringArray windows;
    ASSERT_TRUE(waitUntil(
        [&]
        {
            windows = titledWindowsOf(app->getPid());
            return windows.size() == 1;
        },
        60000))
        << "no main window";
    e2e::runCommand("sleep 1.5"); // the selector looks twice a second
    clickInWindow(windows[0], selectorX, selectorY);
    // The keys step the open selector one entry down and confirm it before the update button is
    // clicked.
    e2e::runCommand("sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Return; sleep 0.5");
    clickInWindow(windows[0], updateX, updateY);

    const auto logFile = runFile("winmm.log");
    ASSERT_TRUE(waitUntil([&] { return DriverLog(logFile).messages().size() == 3; }, 60000))
        << "the chosen port did not get the image:\n"
        << logFile.loadFileAsString();
    juce::Thread::sleep(1000); // anything sent after the image would be logged by now
    clickCloseButton(windows[0]);
    ASSERT_TRUE(app->waitForExit(10000));

    const DriverLog log(logFile);
    juce::MemoryBlock expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    const auto* first = static_cast<const juce::uint8*>(expected.getData());
    // wireBytes holds every byte the driver put on the wire, in order, so equality means nothing
    // went out before, between or after the image.
    EXPECT_TRUE(log.wireBytes() == std::vector<juce::uint8>(first, first + expected.getSize()));
    EXPECT_GE(log.count("OPEN"), 1);
    // None of these line kinds may appear: the chosen port gets the image and nothing else.
    for (const auto* kind : {"RESET", "RESETMSG", "SHORT", "REFUSED"})
        EXPECT_EQ(log.count(kind), 0) << kind << " lines in the log:\n" << logFile.loadFileAsString();
}

TEST_F(WineTest, AnInterfaceGoneMidUploadAndBackTakesTheWholeImageWhenChosenAgain)
{
    useTestDriver();
    // Four messages of 1500 bytes; the device goes 2500 bytes in.
    const auto image = writeImage("bank.syx", 4, 1500);
    auto app =
        start({"--file", windowsPath(image)}, {{"DAVIRODIR_TEST_WINMM_GONE_AFTER", "2500"}}, "winmm=n,b");
    juce::StringArray windows;
    ASSERT_TRUE(waitUntil(
        [&]
        {
            windows = titledWindowsOf(app->getPid());
            return windows.size() == 1;
        },
        60000))
        << "no main window";
    // Reused after the device returns, since the port has to be chosen again in the selector.
    const auto chooseAndUpdate = [&]
    {
        e2e::runCommand("sleep 1.5"); // the selector looks twice a second
        clickInWindow(windows[0], selectorX, selectorY);
        e2e::runCommand("sleep 0.5; xdotool key Down; sleep 0.3; xdotool key Return; sleep 0.5");
        clickInWindow(windows[0], updateX, updateY);
    };
    chooseAndUpdate();
    const auto logFile = runFile("winmm.log");
    // A REFUSED line is how the log shows that the device went away.
    ASSERT_TRUE(waitUntil([&] { return DriverLog(logFile).count("REFUSED") > 0; }, 60000))
        << "the device never went:\n"
        << logFile.loadFileAsString();

    e2e::runCommand("sleep 1.5"); // the selector sees the device gone
    // Creating winmm.back tells the test driver the device is back; the driver logs BACK once the
    // updater looks for the device again.
    ASSERT_TRUE(runFile("winmm.back").create());
    ASSERT_TRUE(waitUntil([&] { return DriverLog(logFile).count("BACK") > 0; }, 20000))
        << "the updater never looked for the device again";
    chooseAndUpdate();

    juce::MemoryBlock expected;
    ASSERT_TRUE(image.loadFileAsData(expected));
    const auto* first = static_cast<const juce::uint8*>(expected.getData());
    const std::vector<juce::uint8> imageBytes(first, first + expected.getSize());
    // The log is read from the BACK line on, so the returned device must receive the full image
    // from its first byte, not just the bytes left over from the cut upload.
    EXPECT_TRUE(waitUntil([&] { return DriverLog(logFile, "BACK").wireBytes() == imageBytes; }, 60000))
        << "after its return the device got " << DriverLog(logFile, "BACK").wireBytes().size()
        << " bytes, not the image's " << imageBytes.size() << ":\n"
        << logFile.loadFileAsString().getLastCharacters(3000);
    clickCloseButton(windows[0]);
    EXPECT_TRUE(app->waitForExit(10000));
}
} // namespace
