#pragma once

#include <juce_core/juce_core.h>

class MidiPortLayer;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

/** What the updater answers on the terminal before JUCE starts, so that it
    needs no display: the first-argument switches, and a start without a
    display, which JUCE would otherwise end in a crash. */

/** A switch answered without a window. Read only as the first argument, so
    the command lines the window reads mean what they always meant. */
enum class FirstArgumentSwitch
{
    none,
    help,           ///< "--help": usage on stdout
    version,        ///< "--version": "Davirodir <version>" on stdout
    listOutputs,    ///< "--list-outputs": "<id>\t<name>" per MIDI output
    listInputs,     ///< "--list-inputs": "<id>\t<name>" per MIDI input
    checkInterface, ///< "--check-interface": sends test SysEx out and compares what comes back in
};

/** Which switch the first of the arguments after the program's path is; the
    whole argument must be the switch, in any letter case. */
FirstArgumentSwitch firstArgumentSwitch(const std::vector<std::string>& argumentsAfterProgram);

/** What "--help" prints. */
std::string usageText();

/** One line "<id>\t<name>" per port, ids counted from 1 as "--outputid"
    and "--inputid" count them. */
std::string outputListText(const juce::StringArray& outputNames);

/** Whether tryOnce succeeds within the given number of tries, the tries a
    pause apart; false when none does (and for no tries at all). */
bool succeedsWithinTries(const std::function<bool()>& tryOnce, int tries, std::chrono::milliseconds pause);

/** Whether the window can open: on Linux, whether the X server that DISPLAY
    names takes a connection; on Windows, whether the system lists its display
    adapters (JUCE's first window crashes where it cannot). Needs no part of
    JUCE started. */
bool graphicalDisplayAvailable();

/** What goes to stderr when there is no display. */
std::string noDisplayMessage();

/** On Linux, the first X library JUCE needs for a window (libX11.so.6,
    libXext.so.6) that cannot be loaded, with its Debian package, as
    {library, package}; empty names when both load, and elsewhere. */
std::pair<std::string, std::string> missingXLibrary();

/** What goes to stderr when an X library the window needs cannot be loaded. */
std::string missingXLibraryMessage(const std::string& library, const std::string& package);

/** Answers a first-argument switch, a command line that cannot be used
    (status 6, see UnattendedRun.h; status 1 for a damaged image named with
    --autoupdate, with its progress line), the interface check or a start
    without a display, on out and err, and returns the exit status; returns
    nothing when the window should open. For an automatic update that goes
    ahead, windowCommandLine is set to the line the window is to read instead
    of the arguments; otherwise it is left as it is. makePorts gives the MIDI
    ports as the window would see them; it is called only for a switch or a
    run that needs them. */
std::optional<int> answerBeforeAnyWindow(const std::vector<std::string>& argumentsAfterProgram,
                                         const juce::String& version,
                                         const std::function<std::unique_ptr<MidiPortLayer>()>& makePorts,
                                         std::ostream& out, std::ostream& err,
                                         juce::String& windowCommandLine);
