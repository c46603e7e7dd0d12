// The switches that answer on the terminal, and a start without a display:
// the real executable, always with DISPLAY unset, so that anything that
// reaches for a window shows up as a crash or a wrong status.
#include "e2e/AppProcess.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The parent's environment, read so the child gets a filtered copy of it rather than a fresh one.
extern char** environ;

namespace
{
// The outcome of one run of the executable. Both streams are read back from files only after the
// child is gone.
struct Run
{
    int status = -1; ///< exit code, 128 + signal, or -1 when it did not end in time
    std::string out, err;
};

/** Starts the executable without DISPLAY and without the parent's virtual-port
    variables, adds environment, and collects what it prints. */
Run runWithoutDisplay(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const testsupport::TemporaryDirectory& scratch)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry(*e);
        // `rfind(prefix, 0) == 0` is a starts-with test. Dropping both display variables leaves
        // the child with no display at all. Dropping every DAVIRODIR_ variable means only the
        // case's own environment can set them.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("DAVIRODIR_", 0) == 0)
            continue;
        envStrings.push_back(entry);
    }
    // These entries are added after the filter, so a case can put DISPLAY back on purpose, as "a
    // display nobody serves" does.
    for (const auto& [key, value] : environment)
        envStrings.push_back(key + "=" + value);
    // envp and argv point into the buffers of envStrings and argStrings, so those vectors must not
    // change or go away before posix_spawn returns.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // argv[0] is also the path handed to posix_spawn, which does no PATH search, so appPath must
    // name the file itself.
    std::vector<std::string> argStrings{e2e::appPath()};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // Output goes to files in scratch, not pipes, and is read only once the child has ended.
    const auto outFile = scratch.file("stdout"), errFile = scratch.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters when one scratch serves several runs, as in the outputs-file test, so each
    // run starts from empty files.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // If the spawn fails, the Run keeps status -1 and empty output.
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);

    Run run;
    if (!spawned)
        return run;
    int raw = 0;
    // The predicate reaps the child with WNOHANG. Once waitpid returns the pid, raw holds its
    // status; 20000 is the limit given to waitUntil.
    const bool ended = e2e::waitUntil([&] { return waitpid(pid, &raw, WNOHANG) == pid; }, 20000);
    // On timeout the child is killed and reaped with a blocking waitpid so no zombie stays, and
    // status remains -1.
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
    }
    else
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    run.out = outFile.loadFileAsString().toStdString();
    run.err = errFile.loadFileAsString().toStdString();
    return run;
}

// The whole stdout expected from --version, taken from the build's version macro.
const std::string versionLine = std::string("Davirodir ") + JUCE_APPLICATION_VERSION_STRING + "\n";
// A null `out` means stdout is not compared as a whole; the test checks it by pointer, not by
// text.
constexpr const char* anyText = nullptr;

// One row of the windowless table: the arguments, extra environment, expected status and
// expectations on both streams.
struct WindowlessCase
{
    const char* what;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int status;
    const char* out;                      ///< the whole of stdout, or anyText
    std::vector<std::string> outContains; ///< pieces stdout must hold
    std::vector<std::string> errContains; ///< pieces stderr must hold; empty: stderr must be empty
};

// gtest finds PrintTo through argument lookup and prints a failing parameter as its description
// instead of raw bytes.
void PrintTo(const WindowlessCase& c, std::ostream* os)
{
    *os << c.what;
}

// Each piece is searched for on its own, so order and surrounding text are free. The last piece
// spans line breaks, so it pins how the status list wraps.
const std::vector<std::string> usagePieces{
    "Usage: Davirodir",
    "--file",
    "--autoupdate",
    "--outputid",
    "--inputid",
    "--help",
    "--list-outputs",
    "--list-inputs",
    "--speed <percent>",
    "--check-interface",
    "--version",
    "xvfb-run -a Davirodir --autoupdate",
    "5 another\nDavirodir is running, 6 the command line cannot be used, 7 "
    "the check found\nbytes lost or changed, 8 nothing came back"};
// What stderr must hold whenever a run ends with status 4 for lack of a display.
const std::vector<std::string> noDisplayPieces{"no graphical display", "xvfb-run -a Davirodir --autoupdate",
                                               "--list-outputs"};
// Port lists are separated by ";", as every case below uses.
const std::string twoPorts = "Port A;Port B";

// The statuses used here are 0 for answered, 4 for no display and 6 for a refused line. Worked
// example: ";!Busy Port;;Zodeduri MIDI 1;" loses its empty names and the "!" mark, giving "1\tBusy
// Port\n2\tZodeduri MIDI 1\n".
const WindowlessCase windowlessCases[] = {
    {"help", {"--help"}, {}, 0, anyText, usagePieces, {}},
    {"help in capitals", {"--HELP"}, {}, 0, anyText, usagePieces, {}},
    {"help ignores the rest",
     {"--help", "--autoupdate", "--file", "/nonexistent.syx"},
     {},
     0,
     anyText,
     usagePieces,
     {}},
    {"version", {"--version"}, {}, 0, versionLine.c_str(), {}, {}},
    {"version ignores the rest", {"--Version", "--autoupdate"}, {}, 0, versionLine.c_str(), {}, {}},
    {"outputs numbered from 1 in order",
     {"--list-outputs"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     0,
     "1\tPort A\n2\tPort B\n",
     {},
     {}},
    {"a broken port is listed without its mark, empty names are not",
     {"--list-outputs"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", ";!Busy Port;;Zodeduri MIDI 1;"}},
     0,
     "1\tBusy Port\n2\tZodeduri MIDI 1\n",
     {},
     {}},
    {"inputs alone mean no outputs",
     {"--list-outputs"},
     {{"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "In A"}},
     0,
     "",
     {},
     {}},
    {"listing opens no port",
     {"--list-outputs", "--autoupdate"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Port A"}},
     0,
     "1\tPort A\n",
     {},
     {}},
    {"no display", {}, {}, 4, "", {}, noDisplayPieces},
    {"no display, automatic update",
     {"--autoupdate", "--outputid", "1"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     4,
     "",
     {},
     noDisplayPieces},
    {"a display nobody serves",
     {"--autoupdate"},
     {{"DISPLAY", ":4711"}, {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     4,
     "",
     {},
     noDisplayPieces},
    {"inputs numbered from 1 in order",
     {"--list-inputs"},
     {{"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "In A;In B"}},
     0,
     "1\tIn A\n2\tIn B\n",
     {},
     {}},
    {"a speed of 0 is refused before anything else",
     {"--autoupdate", "--speed", "0"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     6,
     "",
     {},
     {"--speed takes a whole number from 1 to 100", "not \"0\"", "Nothing was sent"}},
    {"a speed that is no whole number is refused", {"--speed", "fast"}, {}, 6, "", {}, {"not \"fast\""}},
    {"a speed without its number is refused", {"--speed"}, {}, 6, "", {}, {"--speed needs a whole number"}},
    {"a good speed still needs a display", {"--speed", "50"}, {}, 4, "", {}, noDisplayPieces},
    {"the check sends nowhere unless both ports are named",
     {"--check-interface", "--outputid", "1"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Cable"}, {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"}},
     6,
     "",
     {},
     {"--check-interface needs --outputid <n> and --inputid <n>"}},
    {"the check refuses a port that is not there",
     {"--check-interface", "--outputid", "3", "--inputid", "1"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Cable"}, {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"}},
     6,
     "",
     {},
     {"there is no output 3", "1 outputs, 1 inputs"}},
    {"the check refuses a bad speed",
     {"--check-interface", "--outputid", "1", "--inputid", "1", "--speed", "101"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Cable"}, {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"}},
     6,
     "",
     {},
     {"not \"101\""}},
    // An automatic update understands every argument or refuses the line.
    {"a switch that is not first is no switch of an automatic update",
     {"--autoupdate", "--version"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     6,
     "",
     {},
     {"\"--version\" is not a switch of an automatic update", "Nothing was sent"}},
    {"an automatic update refuses an id naming no port before it needs a display",
     {"--autoupdate", "--outputid", "3"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
     6,
     "",
     {},
     {"--outputid 3: there is no output 3", "1\tPort A\n2\tPort B\n"}},
    {"the check refuses an id that is no number",
     {"--check-interface", "--outputid", "abc", "--inputid", "1"},
     {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Cable"}, {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"}},
     6,
     "",
     {},
     {"--outputid takes a whole number from 1", "not \"abc\""}},
    {"a switch inside the path is the window's", {"--file", "--version"}, {}, 4, "", {}, noDisplayPieces},
    {"a longer word is no switch", {"--versions"}, {}, 4, "", {}, noDisplayPieces},
};

// An empty fixture whose only job is to give TEST_P its parameter type.
class WindowlessSwitches : public ::testing::TestWithParam<WindowlessCase>
{
};

TEST_P(WindowlessSwitches, AnswerWithoutAWindow)
{
    const auto& c = GetParam();
    // Stops at once when the executable is missing, instead of reporting a status of -1 for every
    // case.
    ASSERT_TRUE(juce::File(e2e::appPath()).existsAsFile()) << "no executable at " << e2e::appPath();
    // capture is kept apart from scratch so the final count sees only files the application wrote,
    // not the stdout and stderr files.
    testsupport::TemporaryDirectory scratch, capture;
    auto environment = c.environment;
    // Every case names a capture directory. The last check expects it to stay empty, meaning no
    // port was opened.
    environment["DAVIRODIR_VIRTUAL_MIDI_CAPTURE"] = capture.get().getFullPathName().toStdString();

    const auto run = runWithoutDisplay(c.arguments, environment, scratch);

    EXPECT_EQ(run.status, c.status) << "stderr: " << run.err;
    // Compared by pointer: versionLine.c_str() and literals are non-null, and anyText is null.
    if (c.out != anyText)
    {
        EXPECT_EQ(run.out, c.out);
    }
    for (const auto& piece : c.outContains)
        EXPECT_NE(run.out.find(piece), std::string::npos) << "stdout lacks \"" << piece << "\":\n" << run.out;
    // An empty errContains demands silence on stderr. A non-empty one only demands its pieces and
    // allows other text.
    if (c.errContains.empty())
    {
        EXPECT_EQ(run.err, "");
    }
    for (const auto& piece : c.errContains)
        EXPECT_NE(run.err.find(piece), std::string::npos) << "stderr lacks \"" << piece << "\":\n" << run.err;
    // Nothing was opened, so nothing was captured.
    EXPECT_EQ(capture.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// gtest names allow only letters, digits and underscores. For example, "no display, automatic
// update" becomes "no_display__automatic_update".
std::string caseName(const ::testing::TestParamInfo<WindowlessCase>& param)
{
    std::string name;
    for (const char* p = param.param.what; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Each table row becomes one named test under Cases/WindowlessSwitches.
INSTANTIATE_TEST_SUITE_P(Cases, WindowlessSwitches, ::testing::ValuesIn(windowlessCases), caseName);

TEST(WindowlessSwitches, OutputsFromAFileAreListedAsTheWindowListsThem)
{
    testsupport::TemporaryDirectory scratch;
    const auto list = scratch.file("outputs.txt");
    // The file holds "File Port", "!Gone Port", a blank line and "Last Port". It should list as 1
    // File Port, 2 Gone Port, 3 Last Port, while "Port A" from the fixed list is ignored.
    ASSERT_TRUE(list.replaceWithText("File Port\n!Gone Port\n\nLast Port\n"));
    const auto path = list.getFullPathName().toStdString();

    // The file wins over the fixed list; the same "!" rule; blank lines name nothing.
    const auto run = runWithoutDisplay(
        {"--list-outputs"},
        {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", path}, {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Port A"}},
        scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\tFile Port\n2\tGone Port\n3\tLast Port\n");

    // Reuses the same scratch; the truncating open keeps the first run's output out of this one.
    const auto missing = runWithoutDisplay(
        {"--list-outputs"}, {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS_FILE", path + ".missing"}}, scratch);
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(missing.out, "") << "a missing file means no ports";
}

TEST(WindowlessSwitches, SystemOutputsAreNumberedFromOne)
{
    // Whatever ports this machine has (often none): one "<n>\t<name>" line
    // each, n counting from 1.
    testsupport::TemporaryDirectory scratch;
    // With no DAVIRODIR_ variables left, this lists the machine's real outputs.
    const auto run = runWithoutDisplay({"--list-outputs"}, {}, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    juce::StringArray lines;
    // trimEnd drops the final newline and removeEmptyStrings drops any blank lines, so only port
    // lines are numbered.
    lines.addLines(juce::String(run.out).trimEnd());
    lines.removeEmptyStrings();
    for (int i = 0; i < lines.size(); ++i)
    {
        // The i-th line must start with i + 1 and a tab; the third line, for example, must begin
        // "3\t".
        EXPECT_EQ(lines[i].upToFirstOccurrenceOf("\t", false, false), juce::String(i + 1)) << lines[i];
        EXPECT_TRUE(lines[i].fromFirstOccurrenceOf("\t", false, false).isNotEmpty()) << lines[i];
    }
}

TEST(WindowlessSwitches, ADisplayThatNeverAnswersEndsWithStatus4InSeconds)
{
    // An X server's TCP port that takes the connection and never says a word:
    // the connection itself cannot time out, only our own limit ends the wait.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    int display = -1;
    // X display n listens on TCP port 6000 + n. The loop takes the first display from 170 up to
    // 399 whose port binds; display 170 means port 6170.
    for (int n = 170; n < 400 && display < 0; ++n)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            display = n;
    }
    ASSERT_GE(display, 0) << "no free X display port on the loopback";
    // Listening without ever accepting lets the kernel complete the child's connect while no reply
    // ever comes.
    ASSERT_EQ(::listen(listener, 8), 0);

    testsupport::TemporaryDirectory scratch;
    // The time spans the whole run. The 15000 ms bound is below runWithoutDisplay's 20000 ms kill
    // limit, so only the application's own timeout can pass this test.
    const auto began = juce::Time::getMillisecondCounter();
    const auto run = runWithoutDisplay(
        {"--autoupdate"},
        {{"DISPLAY", "127.0.0.1:" + std::to_string(display)}, {"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", twoPorts}},
        scratch);
    const auto tookMs = juce::Time::getMillisecondCounter() - began;
    ::close(listener);
    EXPECT_EQ(run.status, 4) << "stderr: " << run.err;
    EXPECT_LT(tookMs, 15000u);
    for (const auto& piece : noDisplayPieces)
        EXPECT_NE(run.err.find(piece), std::string::npos) << run.err;
}

// One interface-check scenario: the loopback setting, the expected status and the stdout pieces.
struct CheckRun
{
    const char* what;
    const char* loopback; ///< DAVIRODIR_VIRTUAL_MIDI_LOOPBACK
    int status;
    std::vector<std::string> outContains;
    // Defaults to empty so rows without extra switches can leave it out.
    std::vector<std::string> moreArguments{};
};

class CheckInterface : public ::testing::TestWithParam<CheckRun>
{
};

TEST_P(CheckInterface, SendsToTheNamedOutputAndJudgesWhatCameBack)
{
    const auto& c = GetParam();
    ASSERT_TRUE(juce::File(e2e::appPath()).existsAsFile()) << "no executable at " << e2e::appPath();
    testsupport::TemporaryDirectory scratch, capture;
    // Two sizes, 24 and 40 bytes: rounds of 24 + 3 x 40 = 144 bytes, four of them.
    std::vector<juce::uint8> image{0xF0, 0x7D};
    // F0 7D, 21 data bytes and F7 make a 24-byte message.
    image.insert(image.end(), 21, 0x01);
    image.push_back(0xF7);
    image.insert(image.end(), {0xF0, 0x7D});
    // F0 7D, 37 data bytes and F7 make a 40-byte message.
    image.insert(image.end(), 37, 0x02);
    image.push_back(0xF7);
    const auto file = scratch.writeFile("two.syx", image);

    // The rest of the line after --file is its path: the other switches go first.
    std::vector<std::string> arguments{"--check-interface", "--outputid", "2", "--inputid", "1"};
    // Extra switches such as --speed go here, ahead of --file, which takes the rest of the line.
    arguments.insert(arguments.end(), c.moreArguments.begin(), c.moreArguments.end());
    arguments.insert(arguments.end(), {"--file", file.getFullPathName().toStdString()});
    // Output 2 is "Cable" and output 1 is "Synth". Naming output 2 lets the test detect a send to
    // the wrong port.
    const auto run =
        runWithoutDisplay(arguments,
                          {{"DAVIRODIR_VIRTUAL_MIDI_OUTPUTS", "Synth;Cable"},
                           {"DAVIRODIR_VIRTUAL_MIDI_INPUTS", "Cable"},
                           {"DAVIRODIR_VIRTUAL_MIDI_LOOPBACK", c.loopback},
                           {"DAVIRODIR_VIRTUAL_MIDI_CAPTURE", capture.get().getFullPathName().toStdString()}},
                          scratch);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const auto& piece : c.outContains)
        EXPECT_NE(run.out.find(piece), std::string::npos) << "stdout lacks \"" << piece << "\":\n" << run.out;
    // Synth is output 1, which nobody named, so a capture file for it means the check sent there.
    EXPECT_FALSE(capture.file("Synth.syx").exists()) << "the check sent to a port nobody named";
    // Cable.syx must exist, proving the check did send to the named output.
    EXPECT_TRUE(capture.file("Cable.syx").exists());
}

// Four rounds of 144 bytes give 16 messages and 576 bytes. Status 7 marks lost or changed bytes
// and 8 marks nothing back. In the weak-cable row, the 12 messages of 40 bytes each lose one byte:
// 576 - 12 = 564.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckInterface,
    ::testing::Values(
        CheckRun{"Passes",
                 "1",
                 0,
                 {"from output 2 \"Cable\" to input 1 \"Cable\" at 100 % of MIDI speed",
                  "Sending 16 test messages (576 bytes)", "Passed: 16 messages, 576 bytes"}},
        // Byte 30 is the sixth of the second message (24 bytes before it).
        CheckRun{"LosesAByte",
                 "lose=30",
                 7,
                 {"message 2 of 16 (40 bytes) came back short (39 bytes): the first byte lost is "
                  "byte 6",
                  "--speed 25"}},
        CheckRun{"ChangesAByte", "change=30", 7, {"message 2 of 16 (40 bytes) came back changed at byte 6"}},
        CheckRun{"HearsNothing", "0", 8, {"Nothing came back"}},
        // A weak cable loses the 20th byte of each 40-byte message at full speed, none at 25 %.
        CheckRun{"WeakCableAtFullSpeed",
                 "cable=30",
                 7,
                 {"message 2 of 16 (40 bytes) came back short (39 bytes): the first byte lost is byte 20",
                  "Bytes back intact: 564 of 576", "--speed 25"}},
        CheckRun{"WeakCableAtAQuarter",
                 "cable=30",
                 0,
                 {"at 25 % of MIDI speed", "Passed: 16 messages, 576 bytes"},
                 {"--speed", "25"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });
} // namespace
