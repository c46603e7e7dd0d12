/*
 * Reads the test driver's log into line kinds, buffer lengths and wire lines, and derives from
 * them the bytes, whole SysEx messages and queue depth the tests check. The constructor does all
 * the parsing once; the other methods only read the three vectors it fills.
 */
#include "wine/DriverLog.h"

#include <algorithm>

namespace wine
{
namespace
{
// The driver's pace of 320 us a byte, used to time each byte within its wire line.
constexpr double wireMsPerByte = 0.32;
}

DriverLog::DriverLog(const juce::File& log, const juce::String& from)
{
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    // With from given, reading starts after the first line of that kind, which is itself skipped.
    bool reading = from.isEmpty();
    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens(line, " ", "");
        if (fields.size() < 2)
            continue;
        if (!reading)
        {
            reading = fields[1] == from;
            continue;
        }
        lineKinds.push_back(fields[1].toStdString());
        if (fields[1] == "QUEUED" || fields[1] == "REFUSED")
            lengths.push_back(fields[2].getIntValue());
        if (fields[1] != "WIRE" || fields.size() < 3)
            continue;
        // A wire line reads "<start> WIRE <end> <hex bytes>", so the bytes begin at the fourth
        // field.
        Wire wire{fields[0].getDoubleValue(), fields[2].getDoubleValue(), {}};
        for (int i = 3; i < fields.size(); ++i)
            wire.bytes.push_back(static_cast<juce::uint8>(fields[i].getHexValue32()));
        wireLines.push_back(std::move(wire));
    }
}

std::vector<juce::uint8> DriverLog::wireBytes() const
{
    std::vector<juce::uint8> bytes;
    for (const auto& wire : wireLines)
        bytes.insert(bytes.end(), wire.bytes.begin(), wire.bytes.end());
    return bytes;
}

std::vector<DriverLog::Message> DriverLog::messages() const
{
    std::vector<Message> found;
    bool inMessage = false;
    Message current{};
    for (const auto& wire : wireLines)
        for (std::size_t i = 0; i < wire.bytes.size(); ++i)
        {
            // For example, byte 3 of a line starting at 10 ms left at 10.96 ms.
            const double at = wire.startMs + static_cast<double>(i) * wireMsPerByte;
            // An F0 restarts the message, dropping an unfinished one, and bytes before any F0 are
            // ignored.
            if (wire.bytes[i] == 0xF0)
            {
                current = {at, 0.0, {}};
                inMessage = true;
            }
            if (!inMessage)
                continue;
            current.bytes.push_back(wire.bytes[i]);
            if (wire.bytes[i] == 0xF7)
            {
                current.lastByteEndMs = at + wireMsPerByte;
                found.push_back(current);
                inMessage = false;
            }
        }
    return found;
}

int DriverLog::count(const std::string& kind) const
{
    return static_cast<int>(std::count(lineKinds.begin(), lineKinds.end(), kind));
}

int DriverLog::mostInFlight() const
{
    int inFlight = 0, most = 0;
    for (const auto& kind : lineKinds)
    {
        // QUEUED, QUEUED, WIRE, QUEUED peaks at 2 in flight; WIRE never takes the count below
        // zero, and RESET or GONE clears it.
        if (kind == "QUEUED")
            most = std::max(most, ++inFlight);
        else if (kind == "WIRE")
            inFlight = std::max(0, inFlight - 1);
        else if (kind == "RESET" || kind == "GONE")
            inFlight = 0;
    }
    return most;
}
} // namespace wine
