#pragma once

#include <cstdint>
#include <vector>

/** How a long SysEx message is handed to a driver or an interface that keeps
    its bytes in a small buffer and may drop what does not fit: in small
    pieces, each given only once the wire has drained enough that no more
    than a few dozen bytes wait ahead of it. The wire drains at MIDI speed or
    at the share of it the user chose (--speed): a slower pace hands the
    bytes over more slowly and keeps fewer of them ahead. Plain arithmetic,
    no I/O. */
namespace sysexpacing
{
/** The largest piece handed over at once, at full speed: five USB-MIDI
    SysEx events of 3 bytes. A USB interface gets SysEx in such events, so a
    piece of whole events reaches it whole, none of its bytes held back by
    the driver to go with the next piece. */
constexpr int maxPieceBytes = 15;
/** The most bytes ever waiting ahead of the wire at full speed: a cheap
    interface's buffer holds a few dozen. */
constexpr int maxBytesAhead = 32;
/** --speed's range, in percent of MIDI wire speed. */
constexpr int minSpeedPercent = 1;
constexpr int fullSpeedPercent = 100;

struct Piece
{
    int offset;               ///< first byte of the piece in the message
    int length;               ///< 1 to pieceBytesAt(speedPercent)
    std::int64_t notBeforeNs; ///< when it may go, from the first piece, by a sender never late
};

/** Nanoseconds a byte takes at this share of MIDI wire speed (320 us at
    100 %); a percent outside 1 to 100 counts as 100. */
std::int64_t nanosecondsPerByte(int speedPercent);

/** The most bytes ahead of the wire at this speed: maxBytesAhead scaled
    down with the speed, at least 1. */
int bytesAheadAt(int speedPercent);

/** The largest piece at this speed: maxPieceBytes, or bytesAheadAt if
    fewer, rounded down to whole USB-MIDI events of 3 bytes when it holds
    one. */
int pieceBytesAt(int speedPercent);

/** The pieces of a message of count bytes, in order, covering it exactly;
    empty for a count below 1. A piece may go once the bytes handed over
    before it, plus its own, exceed what the wire has drained by no more than
    bytesAheadAt(speedPercent). */
std::vector<Piece> planPieces(int count, int speedPercent = fullSpeedPercent);

/** When the last of count bytes has left the wire, from the first piece:
    count x nanosecondsPerByte(speedPercent). */
std::int64_t wireEndNs(int count, int speedPercent = fullSpeedPercent);
} // namespace sysexpacing
