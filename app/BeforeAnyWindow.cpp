/*
 * Answers the command line on the terminal before JUCE opens any window, and returns an exit
 * status, or nothing when the window should open. answerBeforeAnyWindow first looks for a
 * first-argument switch and answers it at once. Otherwise it sorts the run into window, automatic
 * update or interface check. A window run only has its --speed value checked. The other runs get a
 * decision from decideUnattendedRun that may end the run, run the interface check, or set the
 * command line the window reads. Only after all that are the X libraries and the display checked,
 * so help, listing and the check need no display.
 */
#include "app/BeforeAnyWindow.h"

#include "app/CommandLine.h"
#include "app/ExitPolicy.h"
#include "app/InterfaceCheck.h"
#include "app/ProgressLines.h"
#include "app/UnattendedRun.h"
#include "device/MidiPortLayer.h"
#include "firmware/FirmwareImage.h"
#include "upload/SysexFraming.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#elif JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dxgi.h>
#endif

namespace
{
// The whole wait for the X server, whatever each try blocks for; the five tries themselves pause
// at most 4 × 100 ms = 400 ms. Only the Linux branch uses it.
[[maybe_unused]] constexpr auto displayCheckLimit = std::chrono::seconds(4);
}

// Only the front argument is looked at, and the whole of it must match. "--HELP" gives help,
// "--help=x" gives none, and "--autoupdate --help" gives none because the switch is not first.
FirstArgumentSwitch firstArgumentSwitch(const std::vector<std::string>& argumentsAfterProgram)
{
    if (argumentsAfterProgram.empty())
        return FirstArgumentSwitch::none;
    const auto first = juce::String::fromUTF8(argumentsAfterProgram.front().c_str());
    if (first.equalsIgnoreCase("--help"))
        return FirstArgumentSwitch::help;
    if (first.equalsIgnoreCase("--version"))
        return FirstArgumentSwitch::version;
    if (first.equalsIgnoreCase("--list-outputs"))
        return FirstArgumentSwitch::listOutputs;
    if (first.equalsIgnoreCase("--list-inputs"))
        return FirstArgumentSwitch::listInputs;
    if (first.equalsIgnoreCase("--check-interface"))
        return FirstArgumentSwitch::checkInterface;
    return FirstArgumentSwitch::none;
}

std::string usageText()
{
    return "Usage: Davirodir [--autoupdate [--outputid <n>] [--inputid <n>]] [--speed <percent>]\n"
           "                 [--file <path>]\n"
           "       Davirodir --check-interface --outputid <n> --inputid <n> [--speed <percent>]\n"
           "                 [--file <path>]\n"
           "       Davirodir --help | --version | --list-outputs | --list-inputs\n"
           "\n"
           "Loads new firmware into the Zodeduri over MIDI, in a window.\n"
           "\n"
           "  --file <path>      send this SysEx file instead of the built-in image; the\n"
           "                     rest of the line is the path, so it comes last\n"
           "  --autoupdate       select the output, update without a click, then quit\n"
           "  --outputid <n>     with --autoupdate: the output, as --list-outputs numbers\n"
           "                     them (default 1)\n"
           "  --inputid <n>      with --autoupdate: the input (accepted, never opened)\n"
           "  --speed <percent>  send at this share of MIDI speed, 1 to 100 (default 100),\n"
           "                     for an interface that loses bytes at full speed\n"
           "  --check-interface  with a MIDI cable from the interface's OUT to its IN:\n"
           "                     send test SysEx out of --outputid, read it back on\n"
           "                     --inputid and say whether it came back intact\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "  --list-outputs     list the MIDI outputs, one \"<id><tab><name>\" line each\n"
           "  --list-inputs      list the MIDI inputs the same way\n"
           "\n"
           "--check-interface and the last four are read only as the first argument and\n"
           "need no display. Without a display, run an update under a virtual X server:\n"
           "  xvfb-run -a Davirodir --autoupdate --outputid <n>\n"
           "\n"
           "Exit status: 0 sent (or window closed, or the check passed), 1 damaged image,\n"
           "2 window closed early, 3 a send failed, 4 no graphical display, 5 another\n"
           "Davirodir is running, 6 the command line cannot be used, 7 the check found\n"
           "bytes lost or changed, 8 nothing came back to the check. See Davirodir(1).\n";
}

// Ids count from 1, so names {A, B} give "1\tA\n2\tB\n". An empty list gives an empty string, so
// nothing is printed. The same text serves the inputs.
std::string outputListText(const juce::StringArray& outputNames)
{
    std::string text;
    for (int i = 0; i < outputNames.size(); ++i)
        text += std::to_string(i + 1) + "\t" + outputNames[i].toStdString() + "\n";
    return text;
}

// The pause comes only between tries, never before the first or after the last, so n tries sleep n
// − 1 pauses. With zero or negative tries, tryOnce is never called.
bool succeedsWithinTries(const std::function<bool()>& tryOnce, int tries, std::chrono::milliseconds pause)
{
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(pause);
        if (tryOnce())
            return true;
    }
    return false;
}

bool graphicalDisplayAvailable()
{
#if JUCE_LINUX || JUCE_BSD
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY is answered without loading any library.
    if (name == nullptr || *name == '\0')
        return false;
    // The library JUCE opens at run time; the program links no X itself.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    // answerBeforeAnyWindow checks for this library beforehand, so there a failure here means it
    // went away in between.
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*)(const char*);
    const auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    if (openDisplay == nullptr)
        return false;

    // XOpenDisplay has no time limit of its own: a DISPLAY on a host that
    // never answers would hold the start for minutes. The tries run apart and
    // are given up on; the process ends soon after, taking them along.
    auto found = std::make_shared<std::promise<bool>>();
    // The future is taken before the thread starts, so the answer cannot be set before anyone is
    // waiting for it.
    auto answer = found->get_future();
    std::thread(
        [openDisplay, found]
        {
            // An X server with no client left resets itself and refuses
            // connections for a moment, as Xvfb does between two runs: a few
            // tries ride that out. The connection stays open: closing it could
            // make the server reset just as JUCE connects.
            found->set_value(succeedsWithinTries([openDisplay] { return openDisplay(nullptr) != nullptr; }, 5,
                                                 std::chrono::milliseconds(100)));
        })
        .detach();
    // False on time-out; otherwise the thread's own answer. get() is reached only when the future
    // is ready, so it never blocks.
    return answer.wait_for(displayCheckLimit) == std::future_status::ready && answer.get();
#elif JUCE_WINDOWS
    // JUCE's first window lists the display adapters through DXGI and uses
    // the factory without checking that it was made: where none can be made,
    // as under Wine now and then while it is still setting itself up, that is
    // a crash. A few tries ride out a moment.
    return succeedsWithinTries(
        []
        {
            // Only whether a factory can be made matters, so it is released at once. Ten tries 200
            // ms apart sleep at most 1.8 s.
            IDXGIFactory* factory = nullptr;
            if (FAILED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory))) ||
                factory == nullptr)
                return false;
            factory->Release();
            return true;
        },
        10, std::chrono::milliseconds(200));
#else
    // On other platforms the window is simply assumed to be able to open.
    return true;
#endif
}

std::pair<std::string, std::string> missingXLibrary()
{
#if JUCE_LINUX || JUCE_BSD
    // libX11 is tried first, so when both libraries are missing only it is reported. Installing it
    // brings the second check up on the next start.
    for (const auto& [library, package] : {std::pair<const char*, const char*>{"libX11.so.6", "libx11-6"},
                                           std::pair<const char*, const char*>{"libXext.so.6", "libxext6"}})
    {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr)
            return {library, package};
        // Kept loaded: JUCE opens the same library next.
    }
#endif
    return {};
}

// Tells which package to install, and points at --list-outputs, which works without the library.
std::string missingXLibraryMessage(const std::string& library, const std::string& package)
{
    return "Davirodir: the X library " + library + " cannot be loaded, and the window needs it.\n" +
           "Install it (Debian: sudo apt install " + package + ") and start Davirodir again.\n" +
           "Davirodir --list-outputs shows the MIDI outputs; it needs no window.\n";
}

std::string noDisplayMessage()
{
#if JUCE_WINDOWS
    return "Davirodir: no graphical display (Windows lists no display adapter to draw the window on).\n"
           "The updater works in a window and needs one. Try again once the desktop is up.\n"
           "Davirodir --list-outputs shows the MIDI outputs; it needs no display.\n";
#else
    return "Davirodir: no graphical display (DISPLAY is unset or its X server cannot be reached).\n"
           "The updater works in a window and needs one. For an unattended update on a machine\n"
           "without a display, run it under a virtual X server (package xvfb):\n"
           "  xvfb-run -a Davirodir --autoupdate --outputid <n> [--file <path>]\n"
           "Davirodir --list-outputs shows the ids; it needs no display.\n";
#endif
}

namespace
{
// Joins the words the same way the window's command line is joined, so the window-mode --speed
// check reads exactly the text the window will read.
std::string joinedArguments(const std::vector<std::string>& arguments)
{
    juce::StringArray words;
    for (const auto& argument : arguments)
        words.add(juce::String::fromUTF8(argument.c_str()));
    return joinArguments(words).toStdString();
}

// The test messages are built from the message sizes found in the image that an update would send:
// the named file's bytes when a file was given, else the built-in image. The ids are counted from
// 1, as --outputid and --inputid give them, and become 0-based indices.
int checkInterface(const UnattendedDecision& decision, MidiPortLayer& ports, std::ostream& out)
{
    // The built-in image is clean; a named one was checked with the command line.
    const FirmwareImage builtIn;
    // The file's bytes are used only when a path was named; the built-in image stays in scope
    // until the check has run.
    const auto* data = decision.filePath ? decision.fileImage.data() : builtIn.getData();
    const auto size =
        decision.filePath ? decision.fileImage.size() : static_cast<std::size_t>(builtIn.getSize());
    return InterfaceCheck::run(ports, decision.outputId - 1, decision.inputId - 1, decision.speedPercent,
                               InterfaceCheck::messagesFor(InterfaceCheck::messageSizesOf(data, size)), out);
}
} // namespace

// Order matters: switches first, then the command line, then the X libraries, then the display.
// The earlier answers therefore never depend on a display.
std::optional<int> answerBeforeAnyWindow(const std::vector<std::string>& argumentsAfterProgram,
                                         const juce::String& version,
                                         const std::function<std::unique_ptr<MidiPortLayer>()>& makePorts,
                                         std::ostream& out, std::ostream& err,
                                         juce::String& windowCommandLine)
{
    // checkInterface and none both fall through. The interface check is told apart later by
    // unattendedModeOf, together with its id arguments.
    const auto which = firstArgumentSwitch(argumentsAfterProgram);
    switch (which)
    {
    case FirstArgumentSwitch::help:
        out << usageText() << std::flush;
        return 0;
    case FirstArgumentSwitch::version:
        out << "Davirodir " << version.toStdString() << "\n" << std::flush;
        return 0;
    case FirstArgumentSwitch::listOutputs:
        // The port layer is made only for these switches and the unattended runs. It is dropped
        // right after the names are listed.
        out << outputListText(makePorts()->getOutputNames()) << std::flush;
        return 0;
    case FirstArgumentSwitch::listInputs:
        out << outputListText(makePorts()->getInputNames()) << std::flush;
        return 0;
    case FirstArgumentSwitch::checkInterface:
    case FirstArgumentSwitch::none:
        break;
    }

    const auto mode = unattendedModeOf(argumentsAfterProgram);
    if (mode == UnattendedDecision::Mode::window)
    {
        // The window reads the rest leniently; only a bad --speed is refused.
        const auto options =
            interpretCommandLine(juce::String::fromUTF8(joinedArguments(argumentsAfterProgram).c_str()));
        // A bad --speed ends a window run with status 6 before anything opens. The window would
        // otherwise have to refuse it with no terminal to say why.
        if (options.speedProblem.isNotEmpty())
        {
            err << "Davirodir: " << options.speedProblem.toStdString() << ". Nothing was sent.\n"
                << std::flush;
            return exitstatus::commandLineUnusable;
        }
    }
    else
    {
        // One port layer gives both name lists and, for the check, the ports themselves, so the
        // ids are checked against the ports that are then used.
        auto ports = makePorts();
        const auto decision = decideUnattendedRun(argumentsAfterProgram, ports->getOutputNames(),
                                                  ports->getInputNames(), readWholeFile);
        // Any status but completed ends the run here, with the decision's own message on stderr.
        if (decision.status != exitstatus::completed)
        {
            err << decision.message << std::flush;
            // A driving program reads how the update ended from the progress lines too.
            if (mode == UnattendedDecision::Mode::automaticUpdate &&
                decision.status == exitstatus::damagedImage)
            {
                const auto& bytes = decision.fileImage;
                // The progress line carries the image's size and message count, then ends with the
                // damaged-image word and status 1.
                ProgressLines(out, static_cast<std::uint32_t>(bytes.size()),
                              countMessages(bytes.data(), bytes.size()))
                    .ended(exitStatusWord(decision.status), decision.status);
            }
            return decision.status;
        }
        // The check runs here and its status is returned; no window opens for it.
        if (mode == UnattendedDecision::Mode::interfaceCheck)
        {
            const auto status = checkInterface(decision, *ports, out);
            out << std::flush;
            return status;
        }
        // The window reads this line in place of the raw arguments, so it starts from the ids and
        // file the decision settled on.
        windowCommandLine = automaticWindowCommandLine(decision);
    }

    // Checked before the display, so a missing library gets its install hint instead of the
    // general no-display message. Both end with status 4.
    if (const auto [library, package] = missingXLibrary(); !library.empty())
    {
        err << missingXLibraryMessage(library, package) << std::flush;
        return exitstatus::noDisplay;
    }
    if (!graphicalDisplayAvailable())
    {
        err << noDisplayMessage() << std::flush;
        return exitstatus::noDisplay;
    }
    // Nothing to answer: the caller goes on to open the window.
    return std::nullopt;
}
