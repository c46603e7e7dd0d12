/*
 * Splits a message into pieces and times when each may be handed over, for a chosen share of wire
 * speed. planPieces runs its own WireClock and stamps each piece with the time it may go, assuming
 * every earlier piece went at its own stamped time.
 */
#include "device/system/SysexPacing.h"

#include "device/MidiWire.h"
#include "device/system/WireClock.h"

#include <algorithm>

namespace sysexpacing
{
namespace
{
int validSpeed(int speedPercent)
{
    // A speed outside minSpeedPercent to fullSpeedPercent falls back to full speed, not to the
    // nearest bound.
    return speedPercent >= minSpeedPercent && speedPercent <= fullSpeedPercent ? speedPercent
                                                                               : fullSpeedPercent;
}
} // namespace

std::int64_t nanosecondsPerByte(int speedPercent)
{
    // A slower speed stretches each byte: at 50 %, 320000 ns becomes 640000 ns.
    return midiwire::nanosecondsPerByte * fullSpeedPercent / validSpeed(speedPercent);
}

int bytesAheadAt(int speedPercent)
{
    return std::max(1, maxBytesAhead * validSpeed(speedPercent) / fullSpeedPercent);
}

int pieceBytesAt(int speedPercent)
{
    constexpr int usbMidiEventBytes = 3;
    const int bytes = std::min(maxPieceBytes, bytesAheadAt(speedPercent));
    // Rounded down to whole three-byte USB MIDI events, so 10 becomes 9; a size below three is
    // kept as it is.
    return bytes >= usbMidiEventBytes ? bytes - bytes % usbMidiEventBytes : bytes;
}

std::vector<Piece> planPieces(int count, int speedPercent)
{
    const int pieceBytes = pieceBytesAt(speedPercent);
    std::vector<Piece> pieces;
    WireClock wire(speedPercent);
    for (int offset = 0; offset < count; offset += pieceBytes)
    {
        const int length = std::min(pieceBytes, count - offset);
        // A negative time from the clock is clamped to zero.
        const auto at = std::max<std::int64_t>(0, wire.mayHandOverAt(length));
        wire.handedOver(at, length);
        pieces.push_back({offset, length, at});
    }
    return pieces;
}

std::int64_t wireEndNs(int count, int speedPercent)
{
    // A negative count gives zero.
    return std::int64_t{std::max(0, count)} * nanosecondsPerByte(speedPercent);
}
} // namespace sysexpacing
