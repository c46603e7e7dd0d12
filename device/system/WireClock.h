#pragma once

#include "device/system/SysexPacing.h"

#include <cstdint>

/** The wire behind the interface, followed through the pieces as they are
    really handed over. A sender that wakes late must not hand over all that
    fell due while it slept: a cheap interface drops what its buffer cannot
    hold. So a piece's time counts from the end of the bytes really on the
    wire, never from the message's start. Times are nanoseconds on the
    caller's own clock. */
class WireClock
{
public:
    explicit WireClock(int speedPercent = sysexpacing::fullSpeedPercent);

    /** The earliest time a piece of length bytes may be handed over: once
        no more than sysexpacing::bytesAheadAt(speed) - length bytes still wait on the
        wire. Before anything was handed over, the lowest int64 value (at
        once). */
    std::int64_t mayHandOverAt(int length) const;

    /** Length bytes were handed over at nowNs: they leave the wire after
        those still on it, or from nowNs when it had run dry. */
    void handedOver(std::int64_t nowNs, int length);

    /** When the last byte handed over leaves the wire; the lowest int64
        value before anything was handed over. */
    std::int64_t wireEndNs() const;

private:
    std::int64_t perByte;
    int ahead;
    bool started = false;
    std::int64_t end = 0;
};
