/*
 * Reads a byte buffer as a run of SysEx messages. nextMessageLength measures one message, from its
 * F0 to the first F7, without looking at the bytes in between. findFramingFault walks the whole
 * image once, tracking whether it is inside a message, and stops at the first byte that breaks the
 * F0, data bytes, F7 pattern; describeFramingFault turns that fault into text. isCleanSysexImage
 * and countMessages are built on these two scanners, and countMessages stops wherever
 * nextMessageLength returns 0.
 */
#include "upload/SysexFraming.h"

#include <cstdio>

namespace
{
constexpr std::uint8_t messageStartByte = 0xf0;
constexpr std::uint8_t messageEndByte = 0xf7;
constexpr std::uint8_t firstStatusByte = 0x80;

std::string hexByte(std::uint8_t byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}
} // namespace

std::size_t nextMessageLength(const std::uint8_t* start, std::size_t available) noexcept
{
    if (start == nullptr || available == 0 || start[0] != messageStartByte)
        return 0;
    // Starts at 1 because start[0] is the F0; for F0 01 F7 the loop stops at i = 2 and returns 3.
    for (std::size_t i = 1; i < available; ++i)
        if (start[i] == messageEndByte)
            return i + 1;
    // No F7 within the available bytes, which includes available being 1.
    return 0;
}

std::optional<FramingFault> findFramingFault(const std::uint8_t* data, std::size_t size) noexcept
{
    using Kind = FramingFault::Kind;
    if (data == nullptr || size == 0)
        return FramingFault{Kind::empty, 0, 0};
    std::size_t messageStart = 0;
    bool inside = false;
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto byte = data[i];
        if (!inside)
        {
            if (byte != messageStartByte)
                return FramingFault{Kind::outsideMessage, i, byte};
            inside = true;
            messageStart = i;
        }
        else if (byte == messageEndByte)
        {
            // The next byte must now be an F0 opening a new message.
            inside = false;
        }
        else if (byte >= firstStatusByte)
        {
            // Any other byte 80 to FF, including a second F0 or a realtime byte, counts as a
            // fault.
            return FramingFault{Kind::insideMessage, i, byte};
        }
    }
    if (inside)
        return FramingFault{Kind::unfinished, messageStart, messageStartByte};
    return std::nullopt;
}

std::string describeFramingFault(const FramingFault& fault)
{
    const auto where = "byte " + hexByte(fault.byte) + " at offset " + std::to_string(fault.offset);
    switch (fault.kind)
    {
    case FramingFault::Kind::empty:
        return "it holds no bytes";
    case FramingFault::Kind::outsideMessage:
        return where + " stands outside a message (each message begins with F0)";
    case FramingFault::Kind::insideMessage:
        return where + " stands inside a message (only 00 to 7F may stand between its F0 and its F7)";
    case FramingFault::Kind::unfinished:
        return "the message beginning at offset " + std::to_string(fault.offset) + " has no F7";
    }
    return where;
}

bool isCleanSysexImage(const std::uint8_t* data, std::size_t size) noexcept
{
    return !findFramingFault(data, size).has_value();
}

int countMessages(const std::uint8_t* data, std::size_t size) noexcept
{
    int count = 0;
    std::size_t offset = 0;
    while (offset < size)
    {
        const auto length = nextMessageLength(data + offset, size - offset);
        // An unclean image is counted only up to the first message without an F7.
        if (length == 0)
            break;
        offset += length;
        ++count;
    }
    return count;
}
