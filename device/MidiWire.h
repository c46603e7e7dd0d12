#pragma once

#include <chrono>
#include <cstdint>

/** Time on a MIDI wire, and a wait that never ends early. */
namespace midiwire
{
/** MIDI's wire speed. */
constexpr int bitsPerSecond = 31250;
/** Start bit, 8 data bits, stop bit. */
constexpr int bitsPerByte = 10;
/** 320 us: a byte's time on the wire at full speed. */
constexpr std::int64_t nanosecondsPerByte = std::int64_t{bitsPerByte} * 1000000000 / bitsPerSecond;

inline std::chrono::nanoseconds wireTime(int bytes)
{
    return std::chrono::nanoseconds(nanosecondsPerByte * bytes);
}

/** Returns once the steady clock has reached deadline. sleep_until alone may
    return early: MinGW's by up to a millisecond. */
void sleepUntil(std::chrono::steady_clock::time_point deadline);
} // namespace midiwire
