#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/** Length of the SysEx message at start: from its F0 through the first F7
    after it, both included; bytes in between are not examined (the framing
    check below has refused an image with a status byte inside a message
    before any message is sent). 0 when start holds no F0, available is 0, or
    no F7 follows within the available bytes. Reads at most available bytes. */
std::size_t nextMessageLength(const std::uint8_t* start, std::size_t available) noexcept;

/** The first place where an image is not a plain run of SysEx messages. */
struct FramingFault
{
    enum class Kind
    {
        empty,          ///< no bytes at all
        outsideMessage, ///< a byte where only an F0 may open the next message
        insideMessage,  ///< a byte 80..FF other than the closing F7 between an F0 and its F7
        unfinished,     ///< the last message has no F7
    };
    Kind kind;
    std::size_t offset; ///< of the offending byte; for unfinished, of the message's F0
    std::uint8_t byte;  ///< the byte at offset (0 for empty)
};

/** The first fault of the image, or nothing when the bytes are nothing but
    messages F0 <data bytes 00..7F> F7, the last ending on the last byte. On a
    MIDI wire any status byte ends a SysEx message: a second F0, a channel or
    system common status, even a realtime byte inside a message would reach
    the device as a cut message and stray bytes. */
std::optional<FramingFault> findFramingFault(const std::uint8_t* data, std::size_t size) noexcept;

/** The fault for a person: what the byte is and where, e.g. "byte F8 at
    offset 5 stands inside a message (only 00 to 7F may stand between its F0
    and its F7)". Offsets count from 0, in decimal. */
std::string describeFramingFault(const FramingFault& fault);

/** True when findFramingFault finds nothing. */
bool isCleanSysexImage(const std::uint8_t* data, std::size_t size) noexcept;

/** How many messages an upload of these bytes sends: the whole messages in
    the sense of nextMessageLength, from the first byte on; 0 for none. */
int countMessages(const std::uint8_t* data, std::size_t size) noexcept;
