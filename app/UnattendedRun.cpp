/*
 * Decides, before any window exists, whether a run opens the window, runs an automatic update or
 * runs an interface check, and checks the switches for the last two. unattendedModeOf picks the
 * mode. decideUnattendedRun then walks the arguments against that mode's switch table, checks ids
 * against the listed port names and --speed against 1 to 100, and reads --file through the given
 * callback and checks its SysEx framing. Any problem returns a decision with an exit status and a
 * message ending in "Nothing was sent". automaticWindowCommandLine turns an accepted decision back
 * into a command line for the window.
 */
#include "app/UnattendedRun.h"

#include "app/CommandLine.h"
#include "app/ExitPolicy.h"
#include "upload/SysexFraming.h"

#include <algorithm>
#include <limits>

namespace
{
using Mode = UnattendedDecision::Mode;

// How a switch takes its value: not at all, one word (after '=' or as the next argument), or every
// argument to the end of the line.
enum class Takes
{
    nothing,
    value,
    restOfLine,
};

struct Switch
{
    const char* name;
    Takes takes;
};

// The two tables share their value switches and differ only in the switch that starts the mode, so
// each mode refuses the other's leading switch as unknown.
constexpr Switch automaticSwitches[] = {{"--autoupdate", Takes::nothing},
                                        {"--outputid", Takes::value},
                                        {"--inputid", Takes::value},
                                        {"--speed", Takes::value},
                                        {"--file", Takes::restOfLine}};
constexpr Switch checkSwitches[] = {{"--check-interface", Takes::nothing},
                                    {"--outputid", Takes::value},
                                    {"--inputid", Takes::value},
                                    {"--speed", Takes::value},
                                    {"--file", Takes::restOfLine}};

bool looksLikeSwitch(const juce::String& argument)
{
    return argument.startsWith("--");
}

juce::String nameOf(const juce::String& argument)
{
    // "--outputid=2" gives "--outputid"; an argument without '=' is returned whole.
    return argument.upToFirstOccurrenceOf("=", false, false);
}

std::string quoted(const juce::String& text)
{
    return "\"" + text.toStdString() + "\"";
}

UnattendedDecision refusal(Mode mode, int status, const std::string& why, const std::string& after = {})
{
    UnattendedDecision decision;
    decision.mode = mode;
    decision.status = status;
    // The optional text in after, such as a port listing, follows on the lines below the one-line
    // reason.
    decision.message = "Davirodir: " + why + ". Nothing was sent.\n" + after;
    return decision;
}

std::string portList(const char* what, const juce::StringArray& names)
{
    if (names.isEmpty())
        return std::string("No MIDI ") + what + " is listed.\n";
    std::string text = std::string("The ") + what + "s, as --list-" + what + "s lists them:\n";
    for (int i = 0; i < names.size(); ++i)
        text += std::to_string(i + 1) + "\t" + names[i].toStdString() + "\n";
    return text;
}

/** A whole number in plain digits, saturated just past the int range; -1
    for anything else. */
juce::int64 wholeNumber(const juce::String& value)
{
    if (value.isEmpty() || !value.containsOnly("0123456789"))
        return -1;
    // Saturating at one past the int range keeps a long run of digits from overflowing while still
    // marking it as too big: "99999999999" yields 2147483648.
    constexpr juce::int64 pastInt = juce::int64(std::numeric_limits<int>::max()) + 1;
    juce::int64 number = 0;
    for (auto p = value.getCharPointer(); !p.isEmpty(); ++p)
        number = std::min(pastInt, number * 10 + (*p - '0'));
    return number;
}

/** Why the id does not name one of the ports listed; empty when it does.
    listing gets the ports for an id that is a number but names none. */
std::string idProblem(const juce::String& written, const juce::String& value, const char* what,
                      const juce::StringArray& names, const std::string& counts, std::string& listing)
{
    const auto number = wholeNumber(value);
    const auto argument = written.toStdString() + " " + value.toStdString();
    // A sign counts as a non-digit, so "-1" gets this message rather than the range one.
    if (number < 0)
        return written.toStdString() + " takes a whole number from 1, the " + what + " as --list-" + what +
               "s numbers them, not " + quoted(value);
    if (number > std::numeric_limits<int>::max())
        return argument + ": the number is too big to be an id";
    // With three outputs, 0 and 4 are refused here, and only this case fills listing.
    if (number == 0 || number > names.size())
    {
        listing = portList(what, names);
        return argument + ": there is no " + what + " " + std::to_string(number) + " (" + counts +
               "; see --list-outputs and --list-inputs)";
    }
    return {};
}

std::string fileProblem(const juce::String& path, const FileReading& reading)
{
    const auto file = "--file " + quoted(path);
    switch (reading.result)
    {
    case FileReading::Result::missing:
        return file + ": there is no such file";
    case FileReading::Result::folder:
        return file + " is a folder, not a firmware file";
    case FileReading::Result::unreadable:
        return file + " cannot be read";
    case FileReading::Result::tooLarge:
        return file + " is larger than 2 GiB, too large to be a firmware image";
    case FileReading::Result::read:
        break;
    }
    // A file that was read but holds no bytes is refused as well.
    return reading.bytes.empty() ? file + " is empty" : std::string();
}

} // namespace

UnattendedDecision::Mode unattendedModeOf(const std::vector<std::string>& arguments)
{
    juce::StringArray words;
    for (const auto& argument : arguments)
        words.add(juce::String::fromUTF8(argument.c_str()));
    // Only a leading --check-interface, in any case, selects the check; elsewhere on the line it
    // does not choose this mode.
    if (!words.isEmpty() && words[0].equalsIgnoreCase("--check-interface"))
        return Mode::interfaceCheck;
    return interpretCommandLine(joinArguments(words)).autoUpdate ? Mode::automaticUpdate : Mode::window;
}

FileReading readWholeFile(const juce::String& path)
{
    FileReading reading;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (file.isDirectory())
    {
        reading.result = FileReading::Result::folder;
        return reading;
    }
    if (!file.existsAsFile())
        return reading;
    const auto size = file.getSize();
    // Files past the int32 range are refused before any byte is read, which matches the 2 GiB
    // message.
    if (size > std::numeric_limits<std::int32_t>::max())
    {
        reading.result = FileReading::Result::tooLarge;
        return reading;
    }
    juce::FileInputStream stream(file);
    juce::MemoryBlock block;
    const auto read = stream.openedOk() ? stream.readIntoMemoryBlock(block, size) : 0;
    // A short read or a stream error after opening counts as unreadable, so part of a file is
    // never passed on as the image.
    if (!stream.openedOk() || static_cast<juce::int64>(read) != size || stream.getStatus().failed())
    {
        reading.result = FileReading::Result::unreadable;
        return reading;
    }
    const auto* first = static_cast<const std::uint8_t*>(block.getData());
    reading.bytes.assign(first, first + read);
    reading.result = FileReading::Result::read;
    return reading;
}

UnattendedDecision decideUnattendedRun(const std::vector<std::string>& argumentsAfterProgram,
                                       const juce::StringArray& outputNames,
                                       const juce::StringArray& inputNames,
                                       const std::function<FileReading(const juce::String& path)>& readFile)
{
    const auto mode = unattendedModeOf(argumentsAfterProgram);
    UnattendedDecision decision;
    decision.mode = mode;
    if (mode == Mode::window)
        return decision;

    juce::StringArray arguments;
    for (const auto& argument : argumentsAfterProgram)
        arguments.add(juce::String::fromUTF8(argument.c_str()));
    // Every usage refusal shares one exit status; only a damaged image gets its own, below.
    const auto refuse = [mode](const std::string& why, const std::string& after = {})
    { return refusal(mode, exitstatus::commandLineUnusable, why, after); };

    const auto* switches =
        mode == Mode::interfaceCheck ? std::begin(checkSwitches) : std::begin(automaticSwitches);
    const auto* switchesEnd =
        mode == Mode::interfaceCheck ? std::end(checkSwitches) : std::end(automaticSwitches);
    const auto find = [&](const juce::String& argument) -> const Switch*
    {
        for (const auto* s = switches; s != switchesEnd; ++s)
            if (nameOf(argument).equalsIgnoreCase(s->name))
                return s;
        return nullptr;
    };
    const char* what = mode == Mode::interfaceCheck ? "the interface check" : "an automatic update";

    juce::StringArray seen;
    bool outputGiven = false, inputGiven = false;
    // Each argument must be a switch of this mode and may appear once; names match ignoring case,
    // so "--OUTPUTID 1 --outputid 2" is refused as given twice.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (!looksLikeSwitch(argument))
            return refuse(quoted(argument) + " is not a switch of " + what + " (see --help)");
        const auto* known = find(argument);
        if (known == nullptr)
            return refuse(quoted(nameOf(argument)) + " is not a switch of " + what + " (see --help)");
        if (seen.contains(known->name))
            return refuse(nameOf(argument).toStdString() + " is given twice");
        seen.add(known->name);

        const auto written = nameOf(argument);
        // "--speed=" gives an empty inline value, which is refused below just as a missing one is.
        const bool inlineValue = argument.containsChar('=');
        const auto inlineText = argument.fromFirstOccurrenceOf("=", false, false);
        if (known->takes == Takes::nothing)
        {
            if (inlineValue)
                return refuse(written.toStdString() + " takes no value, not " + quoted(inlineText));
            continue;
        }

        // --file takes every later argument, so a path with blanks needs no quotes: "--file my
        // image.syx" yields "my image.syx". Any later switch is refused, and a second --file is
        // reported as given twice.
        if (known->takes == Takes::restOfLine)
        {
            juce::StringArray parts;
            if (inlineValue)
                parts.add(inlineText);
            for (int j = i + 1; j < arguments.size(); ++j)
            {
                if (looksLikeSwitch(arguments[j]))
                {
                    const auto* later = find(arguments[j]);
                    if (later != nullptr && juce::String(later->name) == "--file")
                        return refuse(nameOf(arguments[j]).toStdString() + " is given twice");
                    return refuse(written.toStdString() +
                                  " must come last: its path is the rest of the line, and " +
                                  quoted(arguments[j]) + " stands after it");
                }
                parts.add(arguments[j]);
            }
            const auto path = parts.joinIntoString(" ").trim();
            if (path.isEmpty())
                return refuse(written.toStdString() + " needs the path of a firmware file after it");
            decision.filePath = path;
            // Nothing may follow the path, so the walk ends here.
            break;
        }

        juce::String value;
        // The next argument becomes the value only when it is not a switch: "--outputid --inputid
        // 2" leaves --outputid empty, and it is refused.
        if (inlineValue)
            value = inlineText;
        else if (i + 1 < arguments.size() && !looksLikeSwitch(arguments[i + 1]))
            value = arguments[++i];
        if (juce::String(known->name) == "--speed")
        {
            const auto percent = wholeNumber(value);
            if (value.isEmpty())
                return refuse(
                    "--speed needs a whole number from 1 to 100 after it: the share of MIDI speed to "
                    "send at, in percent");
            // wholeNumber gives -1 for non-digits and saturates large numbers, so "abc", "0" and
            // "250" all get this range message.
            if (percent < 1 || percent > 100)
                return refuse(
                    "--speed takes a whole number from 1 to 100 (the share of MIDI speed to send at, "
                    "in percent), not " +
                    quoted(value));
            decision.speedPercent = static_cast<int>(percent);
            continue;
        }

        const bool output = juce::String(known->name) == "--outputid";
        if (value.isEmpty())
            return refuse(written.toStdString() + " needs an id after it: the " +
                          (output ? "output" : "input") + " as --list-" + (output ? "outputs" : "inputs") +
                          " numbers them");
        std::string listing;
        const auto counts =
            std::to_string(outputNames.size()) + " outputs, " + std::to_string(inputNames.size()) + " inputs";
        const auto problem = idProblem(written, value, output ? "output" : "input",
                                       output ? outputNames : inputNames, counts, listing);
        // Once idProblem passes, the value is plain digits from 1 to the list size, so getIntValue
        // reads the same number.
        if (!problem.empty())
            return refuse(problem, listing);
        (output ? decision.outputId : decision.inputId) = value.getIntValue();
        (output ? outputGiven : inputGiven) = true;
    }

    // An update without --outputid sends to output 1 and so needs at least one output; the check
    // has no default and needs both ids.
    if (mode == Mode::automaticUpdate && !outputGiven && outputNames.isEmpty())
        return refuse("there is no MIDI output to send to (the update sends to output 1 when --outputid is "
                      "not given)",
                      portList("output", outputNames));
    if (mode == Mode::interfaceCheck && (!outputGiven || !inputGiven))
        return refuse("--check-interface needs --outputid <n> and --inputid <n>: the interface's MIDI output "
                      "and input, as --list-outputs and --list-inputs number them");

    // The file is read only after every switch has passed, so a bad id never touches the disk.
    if (decision.filePath)
    {
        const auto reading = readFile(*decision.filePath);
        const auto problem = fileProblem(*decision.filePath, reading);
        if (!problem.empty())
            return refuse(problem);
        // A damaged image still returns its path and bytes in the decision, alongside the
        // damaged-image status instead of the usage one.
        if (const auto fault = findFramingFault(reading.bytes.data(), reading.bytes.size()))
        {
            auto damaged = refusal(mode, exitstatus::damagedImage,
                                   "the firmware image " + quoted(*decision.filePath) +
                                       " is damaged: " + describeFramingFault(*fault));
            damaged.filePath = decision.filePath;
            damaged.fileImage = reading.bytes;
            return damaged;
        }
        decision.fileImage = reading.bytes;
    }
    return decision;
}

juce::String automaticWindowCommandLine(const UnattendedDecision& decision)
{
    // Ids and speed are always written out, so the window gets whatever values the decision holds
    // even when they were not given; the path goes last and unquoted, because --file reads the
    // rest of the line.
    auto line = "--autoupdate --outputid " + juce::String(decision.outputId) + " --inputid " +
                juce::String(decision.inputId) + " --speed " + juce::String(decision.speedPercent);
    if (decision.filePath)
        line << " --file " << *decision.filePath;
    return line;
}
