#pragma once

#include "device/RawMidiListener.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <mutex>
#include <vector>

/** What comes back on the check's input, in the order it came: the bytes
    themselves where the port tells them, and always the messages JUCE made
    of them, a SysEx still unfinished (its F7 not yet or never seen) as its
    bytes so far. Realtime bytes (clock, active sensing) are the interface's
    own and are left out. Thread-safe: the input's thread fills it while
    the check reads it. */
class CheckEcho : public juce::MidiInputCallback, public RawMidiListener
{
public:
    using Bytes = std::vector<std::uint8_t>;

    /** What came back, in pieces as it came: the raw bytes when the port
        told any, else JUCE's messages and the unfinished one last. */
    std::vector<Bytes> whatCameBack() const;

    /** How many bytes have come back so far. */
    std::size_t bytesSoFar() const;

    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* bytes, int size,
                                   double time) override;
    void rawMidiArrived(const std::uint8_t* data, int count) override;

private:
    /** With the lock held: keeps the unfinished SysEx as it came, cut short,
        unless these bytes, begun at the same time, go on from it. */
    void endUnfinishedUnlessContinued(const std::uint8_t* bytes, std::size_t size, double time);

    mutable std::mutex lock;
    std::vector<Bytes> raw;
    std::vector<Bytes> messages;
    Bytes unfinished;
    double unfinishedSince = 0.0;
};
