#pragma once

#include <cstdint>

/** A MIDI input callback that also hears the bytes as they came off the
    cable, before JUCE reassembles them into messages. JUCE drops bytes it
    cannot place (the start of a SysEx cut short by a stray status byte), so
    a comparison of what came back needs the bytes themselves where a port
    can tell them; the virtual inputs can, the system's cannot. */
class RawMidiListener
{
public:
    virtual ~RawMidiListener() = default;

    /** Called on the input's thread with each piece as it arrives, before the
        messages JUCE makes of it. */
    virtual void rawMidiArrived(const std::uint8_t* data, int count) = 0;
};
