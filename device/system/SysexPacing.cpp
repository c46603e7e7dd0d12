#include "device/system/SysexPacing.h"

#include "device/MidiWire.h"

#include <algorithm>

namespace sysexpacing
{
namespace
{
int validSpeed(int speedPercent)
{
    return speedPercent >= minSpeedPercent && speedPercent <= fullSpeedPercent ? speedPercent
                                                                               : fullSpeedPercent;
}
} // namespace

std::int64_t nanosecondsPerByte(int speedPercent)
{
    return midiwire::nanosecondsPerByte * fullSpeedPercent / validSpeed(speedPercent);
}

int bytesAheadAt(int speedPercent)
{
    return std::max(1, maxBytesAhead * validSpeed(speedPercent) / fullSpeedPercent);
}

std::vector<Piece> planPieces(int count, int speedPercent)
{
    const auto perByte = nanosecondsPerByte(speedPercent);
    const int ahead = bytesAheadAt(speedPercent);
    const int pieceBytes = std::min(maxPieceBytes, ahead);
    std::vector<Piece> pieces;
    for (int offset = 0; offset < count; offset += pieceBytes)
    {
        const int length = std::min(pieceBytes, count - offset);
        // Bytes ahead of the wire at time t: offset + length - t / perByte.
        const std::int64_t mustHaveDrained = std::max(0, offset + length - ahead);
        pieces.push_back({offset, length, mustHaveDrained * perByte});
    }
    return pieces;
}

std::int64_t wireEndNs(int count, int speedPercent)
{
    return std::int64_t{std::max(0, count)} * nanosecondsPerByte(speedPercent);
}
} // namespace sysexpacing
