/*
 * Follows when the bytes handed over leave the wire, so that each next piece can be timed.
 */
#include "device/system/WireClock.h"

#include <algorithm>
#include <limits>

WireClock::WireClock(int speedPercent)
    : perByte(sysexpacing::nanosecondsPerByte(speedPercent)), ahead(sysexpacing::bytesAheadAt(speedPercent))
{
}

std::int64_t WireClock::mayHandOverAt(int length) const
{
    if (!started)
        return std::numeric_limits<std::int64_t>::min();
    // At 100 %, ahead is 32, perByte is 320000 ns and length is 15, which gives end − 17 × 320000,
    // so at most 17 bytes still wait on the wire.
    return end - std::int64_t{ahead - std::min(ahead, length)} * perByte;
}

void WireClock::handedOver(std::int64_t nowNs, int length)
{
    // Idle wire time is never credited: a wire that ran dry restarts at nowNs.
    end = (started ? std::max(end, nowNs) : nowNs) + std::int64_t{std::max(0, length)} * perByte;
    started = true;
}

std::int64_t WireClock::wireEndNs() const
{
    return started ? end : std::numeric_limits<std::int64_t>::min();
}
