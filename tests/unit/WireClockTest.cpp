#include "device/system/WireClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
constexpr std::int64_t ms = 1000000;
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();

TEST(WireClock, BeforeAnythingIsHandedOverTheFirstPieceGoesAtOnce)
{
    const WireClock wire;
    EXPECT_EQ(wire.mayHandOverAt(16), never);
    EXPECT_EQ(wire.wireEndNs(), never);
}

TEST(WireClock, APunctualSenderKeepsThirtyTwoBytesAheadAtFullSpeed)
{
    // 320 us a byte: 16 bytes are 5.12 ms of wire (any piece size will do here).
    WireClock wire;
    wire.handedOver(0, 16);
    EXPECT_EQ(wire.wireEndNs(), 5120000);
    EXPECT_EQ(wire.mayHandOverAt(16), 0); // 16 + 16 ahead
    wire.handedOver(0, 16);
    EXPECT_EQ(wire.wireEndNs(), 10240000);
    EXPECT_EQ(wire.mayHandOverAt(16), 5120000);
    EXPECT_EQ(wire.mayHandOverAt(1), 10240000 - 31 * 320000);
}

TEST(WireClock, ASenderWokenLateHandsOverNoMoreThanItsShareAhead)
{
    // Handed 32 bytes at 0, then woken only at 100 ms: the wire ran dry at
    // 10.24 ms, so the piece starts a new wire at 100 ms, and the next may go
    // at once (32 ahead) but the one after only 5.12 ms later. Timed from the
    // message's start, everything due since 10 ms would go in one burst.
    WireClock wire;
    wire.handedOver(0, 16);
    wire.handedOver(0, 16);
    wire.handedOver(100 * ms, 16);
    EXPECT_EQ(wire.wireEndNs(), 100 * ms + 5120000);
    EXPECT_EQ(wire.mayHandOverAt(16), 100 * ms);
    wire.handedOver(100 * ms, 16);
    EXPECT_EQ(wire.mayHandOverAt(16), 100 * ms + 5120000);
}

TEST(WireClock, AtEverySpeedASenderOftenLateNeverOverfillsACableOfItsShare)
{
    // A cable that holds `ahead` bytes and drains at the wire's speed overflows
    // when, between any two hand-overs, more arrives than it holds plus what the
    // wire carried away meanwhile.
    for (const int speed : {100, 50, 25, 3, 1})
    {
        SCOPED_TRACE(speed);
        const std::int64_t perByte = 320000LL * 100 / speed;
        const int ahead = speed == 100 ? 32 : speed == 50 ? 16 : speed == 25 ? 8 : 1;
        const int piece = ahead < 16 ? ahead : 16;
        WireClock wire(speed);
        std::vector<std::int64_t> times;
        std::int64_t now = 0;
        for (int i = 0; i < 120; ++i)
        {
            // Late by 0 to 21 ms, a pattern of punctual and very late wakes.
            now = std::max(now, wire.mayHandOverAt(piece)) + (i * 7919 % 4) * 7 * ms;
            wire.handedOver(now, piece);
            times.push_back(now);
        }
        for (std::size_t first = 0; first < times.size(); ++first)
            for (std::size_t last = first; last < times.size(); ++last)
            {
                const auto bytes = static_cast<std::int64_t>(last - first + 1) * piece;
                ASSERT_LE(bytes, ahead + (times[last] - times[first]) / perByte)
                    << "pieces " << first << " to " << last;
            }
        // However late, the wire's end is never before all that was handed over could leave it.
        EXPECT_GE(wire.wireEndNs(), static_cast<std::int64_t>(times.size()) * piece * perByte);
    }
}
} // namespace
