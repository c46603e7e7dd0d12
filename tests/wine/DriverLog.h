#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace wine
{
/** What the test winmm.dll logged (see TestWinmm.c): buffers queued and
    refused, the bytes that left its wire with their times, resets. */
class DriverLog
{
public:
    /** Bytes that left the wire together, from startMs to endMs. */
    struct Wire
    {
        double startMs, endMs;
        std::vector<juce::uint8> bytes;
    };
    /** A whole SysEx message as it left the wire. */
    struct Message
    {
        double firstByteMs, lastByteEndMs;
        std::vector<juce::uint8> bytes;
    };

    /** With from given, only the lines after the first line of that kind. */
    explicit DriverLog(const juce::File& log, const juce::String& from = {});

    const std::vector<Wire>& wire() const { return wireLines; }
    /** Everything that left the wire, in order. */
    std::vector<juce::uint8> wireBytes() const;
    /** The whole messages that left the wire; a message cut short is left out. */
    std::vector<Message> messages() const;
    /** The kind of each line (QUEUED, WIRE, RESET, ...) in the order logged. */
    const std::vector<std::string>& kinds() const { return lineKinds; }
    int count(const std::string& kind) const;
    /** The length of every buffer handed to midiOutLongMsg, refused ones too. */
    const std::vector<int>& bufferLengths() const { return lengths; }
    /** The most buffers ever queued and not yet off the wire. */
    int mostInFlight() const;

private:
    std::vector<Wire> wireLines;
    std::vector<std::string> lineKinds;
    std::vector<int> lengths;
};
} // namespace wine
