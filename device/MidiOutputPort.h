#pragma once

#include <chrono>
#include <cstdint>

/** An open MIDI output port. Closed by deleting it; it must not outlive the
    layer that opened it. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends count bytes as one message and returns only once they have left
        the port. Returns false when the message could not be sent. One send at
        a time; the caller keeps the port alive until it returns. */
    virtual bool send(const std::uint8_t* data, int count) = 0;

    /** Makes a send that would otherwise never return give up at once, and
        every later one too; a port may also cut short a send that is only
        taking its wire time. Callable from any thread while a send runs, to close the
        port without waiting forever. */
    virtual void cancelStalledSend() = 0;

    /** True once the port is known to lead nowhere: its device has gone,
        even if another has since taken its name or address. False while it
        may still work. Message thread, never during a send. */
    virtual bool hasGone() { return false; }

    /** How long a send may go without the device taking a byte before it
        gives up and fails; zero (the default) waits until cancelStalledSend.
        Set before the send begins. */
    void setStallLimit(std::chrono::milliseconds limit) { stallLimit = limit; }

    /** The share of MIDI wire speed, 1 to 100 (the default), at which the
        bytes are handed over: for an interface that loses bytes when fed at
        full speed. Set before the send begins. */
    void setSpeedPercent(int percent) { speedPercent = percent; }

protected:
    std::chrono::milliseconds stallLimit{0};
    int speedPercent = 100;
};
