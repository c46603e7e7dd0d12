#include "device/virtual/VirtualMidiInputPort.h"

#include "device/RawMidiListener.h"

#include <algorithm>

// JUCE's own reassembly of a byte stream, as its system inputs use it.
#include <juce_audio_basics/midi/juce_MidiDataConcatenator.h>

VirtualMidiInputPort::VirtualMidiInputPort(juce::MidiInputCallback* inputCallback,
                                           std::function<void()> closingHandler)
    : callback(inputCallback), onClosing(std::move(closingHandler)),
      stream(std::make_unique<juce::MidiDataConcatenator>(256))
{
}

VirtualMidiInputPort::~VirtualMidiInputPort()
{
    started = false;
    if (onClosing)
        onClosing();
}

void VirtualMidiInputPort::start()
{
    started = true;
}

void VirtualMidiInputPort::stop()
{
    started = false;
}

bool VirtualMidiInputPort::deliver(const juce::MidiMessage& message)
{
    if (!started || callback == nullptr)
        return false;
    callback->handleIncomingMidiMessage(nullptr, message);
    return true;
}

bool VirtualMidiInputPort::deliverBytes(const std::uint8_t* data, int count)
{
    if (!started || callback == nullptr)
        return false;
    const std::lock_guard<std::mutex> lock(streamLock);
    if (auto* raw = dynamic_cast<RawMidiListener*>(callback))
        raw->rawMidiArrived(data, count);
    // A piece is stamped later than the one before, as bytes on a wire are:
    // JUCE stamps a SysEx with its F0's time, which tells a new one from more of the last.
    lastPieceSeconds = std::max(juce::Time::getMillisecondCounterHiRes() * 0.001, lastPieceSeconds + 1.0e-6);
    stream->pushMidiData(data, count, lastPieceSeconds, static_cast<juce::MidiInput*>(nullptr), *callback);
    return true;
}
