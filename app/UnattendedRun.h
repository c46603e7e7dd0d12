#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/** The command lines that run with nobody at the window (--autoupdate, and
    --check-interface as the first argument) are read strictly: every argument
    is understood, or the run ends at once with status 6 and a line saying
    which argument and why, having sent nothing. A default never stands in
    for something the caller wrote. The window without --autoupdate keeps its
    lenient reading (CommandLine.h), for the person who sees its alerts. */

/** What reading a --file gave. */
struct FileReading
{
    enum class Result
    {
        read,
        missing,
        folder,
        unreadable,
        tooLarge, ///< more bytes than an image may have (2 GiB)
    };
    Result result = Result::missing;
    std::vector<std::uint8_t> bytes; ///< the whole file, when read
};

/** Reads the whole file at path, relative to the working directory. */
FileReading readWholeFile(const juce::String& path);

/** What such a command line asks for, or why it cannot be used. */
struct UnattendedDecision
{
    enum class Mode
    {
        window,          ///< neither: the window reads the line leniently
        automaticUpdate, ///< --autoupdate
        interfaceCheck,  ///< --check-interface as the first argument
    };
    Mode mode = Mode::window;
    /** 0: go ahead as decided. Otherwise end at once with this status
        (6: the command line cannot be used; 1: the named image is damaged),
        having sent nothing. */
    int status = 0;
    /** With a status other than 0, what goes on stderr: one line naming the
        argument and the reason, then, for an id that names no port, the
        ports as --list-outputs or --list-inputs lists them. Ends in '\n'. */
    std::string message;
    int outputId = 1; ///< the output, as --list-outputs counts: 1 when not given
    int inputId = 1;  ///< the input, as --list-inputs counts: 1 when not given
    int speedPercent = 100;
    std::optional<juce::String> filePath; ///< the --file path, trimmed; none: the built-in image
    /** With filePath and status 0, the file's bytes, clean; with status 1,
        the damaged bytes. */
    std::vector<std::uint8_t> fileImage;
};

/** The mode of decideUnattendedRun alone: reads no ports and no files. */
UnattendedDecision::Mode unattendedModeOf(const std::vector<std::string>& argumentsAfterProgram);

/** Decides a command line (the arguments after the program's path) against
    the ports listed now and the files readFile reads. The mode is
    interfaceCheck when the first argument is "--check-interface", else
    automaticUpdate when the window would see --autoupdate (CommandLine.h),
    else window, which decides nothing more.

    The switches: --autoupdate (automatic update) or --check-interface (the
    check, first), --outputid <n>, --inputid <n>, --speed <percent>, and
    --file <path> last. Names are taken in any letter case and a value also
    as --name=value. Refused with status 6: an argument that is no switch of
    the mode, a switch given twice, a value left out (or followed by another
    switch), an id that is not a whole number from 1 to the number of ports
    listed (the "(Disconnected)" entry one above is none), a speed that is not
    a whole number from 1 to 100, a --file with a switch after it (its path
    is the rest of the line, blanks kept), a --file that is missing, a folder,
    unreadable, too large or empty; and for the check, an id not given.
    A named image that is damaged (SysexFraming.h) gives status 1, naming the
    byte and its offset. */
UnattendedDecision decideUnattendedRun(const std::vector<std::string>& argumentsAfterProgram,
                                       const juce::StringArray& outputNames,
                                       const juce::StringArray& inputNames,
                                       const std::function<FileReading(const juce::String& path)>& readFile);

/** For an automatic update decided to go ahead: the command line the window
    is to read, which the lenient reading takes to mean exactly the decision. */
juce::String automaticWindowCommandLine(const UnattendedDecision& decision);
