#pragma once

#include "device/MidiInputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace juce
{
class MidiDataConcatenator;
}

/** A stand-in MIDI input: whatever is handed to deliver() reaches the
    callback, on the delivering thread, while the port is started. */
class VirtualMidiInputPort : public MidiInputPort
{
public:
    /** onClosing runs first in the destructor; it must wait for a deliver()
        in progress, so that the callback is never called after the port is gone. */
    VirtualMidiInputPort(juce::MidiInputCallback* callback, std::function<void()> onClosing);
    ~VirtualMidiInputPort() override;

    void start() override;
    void stop() override;

    /** Passes the message to the callback with a null source; returns whether
        the port was started and did so. */
    bool deliver(const juce::MidiMessage& message);

    /** Passes raw bytes as a system input hears them off a cable: reassembled
        by JUCE into messages, an unfinished SysEx reported as partial, one cut
        short by a new status byte left unfinished. A callback that is also a
        RawMidiListener hears the bytes themselves first. Returns as deliver(). */
    bool deliverBytes(const std::uint8_t* data, int count);

private:
    juce::MidiInputCallback* const callback;
    const std::function<void()> onClosing;
    std::atomic<bool> started{false};
    std::mutex streamLock;
    std::unique_ptr<juce::MidiDataConcatenator> stream;
    double lastPieceSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE(VirtualMidiInputPort)
};
