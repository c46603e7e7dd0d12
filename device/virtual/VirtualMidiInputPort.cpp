#include "device/virtual/VirtualMidiInputPort.h"

#include "device/RawMidiListener.h"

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
    stream->pushMidiData(data, count, juce::Time::getMillisecondCounterHiRes() * 0.001,
                         static_cast<juce::MidiInput*>(nullptr), *callback);
    return true;
}
