#include "app/CheckEcho.h"

#include <algorithm>

namespace
{
bool isRealtime(std::uint8_t byte)
{
    return byte >= 0xF8;
}
} // namespace

std::vector<CheckEcho::Bytes> CheckEcho::whatCameBack() const
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!raw.empty())
        return raw;
    auto all = messages;
    if (!unfinished.empty())
        all.push_back(unfinished);
    return all;
}

std::size_t CheckEcho::bytesSoFar() const
{
    std::size_t bytes = 0;
    for (const auto& piece : whatCameBack())
        bytes += piece.size();
    return bytes;
}

void CheckEcho::rawMidiArrived(const std::uint8_t* data, int count)
{
    Bytes piece;
    for (int i = 0; i < count; ++i)
        if (!isRealtime(data[i]))
            piece.push_back(data[i]);
    if (piece.empty())
        return;
    const std::lock_guard<std::mutex> guard(lock);
    raw.push_back(std::move(piece));
}

void CheckEcho::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // A changed F0 or F7 comes back as another message: its bytes came back too.
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0 || isRealtime(bytes[0]))
        return;
    const std::lock_guard<std::mutex> guard(lock);
    endUnfinishedUnlessContinued(bytes, static_cast<std::size_t>(size), message.getTimeStamp());
    messages.emplace_back(bytes, bytes + size);
}

void CheckEcho::handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* bytes, int size, double time)
{
    // JUCE hands over all of the message so far each time.
    if (size <= 0)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    endUnfinishedUnlessContinued(bytes, static_cast<std::size_t>(size), time);
    unfinished.assign(bytes, bytes + size);
    unfinishedSince = time;
}

void CheckEcho::endUnfinishedUnlessContinued(const std::uint8_t* bytes, std::size_t size, double time)
{
    // A SysEx whose F7 was lost never ends: the next F0 cuts it short. JUCE
    // stamps a SysEx with the time of its F0, so a new one (a doubled F0
    // too) is told from more of the same by its time.
    if (!unfinished.empty() && !(time == unfinishedSince && size >= unfinished.size() &&
                                 std::equal(unfinished.begin(), unfinished.end(), bytes)))
        messages.push_back(std::move(unfinished));
    unfinished.clear();
}
