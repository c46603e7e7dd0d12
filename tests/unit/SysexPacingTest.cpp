#include "device/system/SysexPacing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using sysexpacing::Piece;

struct PacingCase
{
    const char* name;
    int speedPercent;
    int count;
    int pieceBytes; ///< the largest piece at this speed
    int bytesAhead; ///< the most bytes ahead of the wire at this speed
    std::size_t pieces;
    Piece last; ///< worked out by hand from 320 us a byte at 100 %
    std::int64_t wireEndNs;
};

class SysexPacing : public ::testing::TestWithParam<PacingCase>
{
};

TEST_P(SysexPacing, CoversTheMessageInPiecesThatNeverRunMoreThanAFewBytesAheadOfTheWire)
{
    const auto& c = GetParam();
    const auto pieces = sysexpacing::planPieces(c.count, c.speedPercent);
    ASSERT_EQ(pieces.size(), c.pieces);
    EXPECT_EQ(pieces.back().offset, c.last.offset);
    EXPECT_EQ(pieces.back().length, c.last.length);
    EXPECT_EQ(pieces.back().notBeforeNs, c.last.notBeforeNs);
    EXPECT_EQ(sysexpacing::wireEndNs(c.count, c.speedPercent), c.wireEndNs);

    // The wire at this speed: 320 us x 100 / speed a byte.
    const std::int64_t perByte = 320000LL * 100 / c.speedPercent;
    int expectedOffset = 0;
    std::int64_t previousStart = 0;
    for (const auto& piece : pieces)
    {
        EXPECT_EQ(piece.offset, expectedOffset);
        EXPECT_GE(piece.length, 1);
        EXPECT_LE(piece.length, c.pieceBytes);
        // Whole USB-MIDI events of 3 bytes, but the message's last piece.
        if (c.pieceBytes >= 3 && piece.offset + piece.length < c.count)
        {
            EXPECT_EQ(piece.length % 3, 0) << piece.offset;
        }
        EXPECT_GE(piece.notBeforeNs, previousStart);
        // Bytes handed over by then less those the wire has carried away.
        const auto drained = piece.notBeforeNs / perByte;
        EXPECT_LE(piece.offset + piece.length - drained, c.bytesAhead) << piece.offset;
        expectedOffset += piece.length;
        previousStart = piece.notBeforeNs;
    }
    EXPECT_EQ(expectedOffset, c.count);
    // The last byte is handed over before its own wire time is over.
    EXPECT_LE(pieces.back().notBeforeNs, c.wireEndNs);
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndSpeeds, SysexPacing,
    ::testing::Values(
        // Full speed: pieces of 15 (five USB-MIDI events), 32 bytes ahead at most.
        PacingCase{"Tiny", 100, 3, 15, 32, 1, {0, 3, 0}, 960000},
        PacingCase{"OnePiece", 100, 15, 15, 32, 1, {0, 15, 0}, 4800000},
        PacingCase{"TwoPiecesAtOnce", 100, 30, 15, 32, 2, {15, 15, 0}, 9600000},
        // The third piece waits for one byte of wire time: 33 - 32.
        PacingCase{"OneByteOver", 100, 33, 15, 32, 3, {30, 3, 320000}, 10560000},
        // 4104 = 273 x 15 + 9; the last piece may go once 4104 - 32 = 4072 bytes have drained.
        PacingCase{"Bank", 100, 4104, 15, 32, 274, {4095, 9, 4072LL * 320000}, 4104LL * 320000},
        // 104000 = 6933 x 15 + 5.
        PacingCase{"OverAHundredKilobytes",
                   100,
                   104000,
                   15,
                   32,
                   6934,
                   {103995, 5, (104000LL - 32) * 320000},
                   104000LL * 320000},
        // Half speed: 640 us a byte, 16 ahead, pieces of 15.
        PacingCase{"HalfSpeed", 50, 33, 15, 16, 3, {30, 3, 17LL * 640000}, 33LL * 640000},
        // A quarter: 1280 us a byte, 8 ahead, pieces of 6 (two events); 537 = 89 x 6 + 3.
        PacingCase{"QuarterSpeed", 25, 537, 6, 8, 90, {534, 3, 529LL * 1280000}, 537LL * 1280000},
        // 1 %: 32 ms a byte, one byte at a time, each once the one before has drained.
        PacingCase{"OnePercent", 1, 3, 1, 1, 3, {2, 1, 2LL * 32000000}, 3LL * 32000000},
        // 3 %: 32 x 3 / 100 rounds down to none, so still one byte ahead.
        PacingCase{"ThreePercent", 3, 2, 1, 1, 2, {1, 1, 10666666}, 2LL * 10666666}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SysexPacingEdges, NothingToSendHasNoPieces)
{
    EXPECT_TRUE(sysexpacing::planPieces(0).empty());
    EXPECT_TRUE(sysexpacing::planPieces(-5).empty());
    EXPECT_EQ(sysexpacing::wireEndNs(0), 0);
}

TEST(SysexPacingEdges, ASpeedOutsideOneToAHundredIsFullSpeed)
{
    for (const int percent : {0, -1, 101, 1000})
    {
        SCOPED_TRACE(percent);
        EXPECT_EQ(sysexpacing::nanosecondsPerByte(percent), 320000);
        EXPECT_EQ(sysexpacing::bytesAheadAt(percent), 32);
        EXPECT_EQ(sysexpacing::wireEndNs(10, percent), 3200000);
    }
}

TEST(SysexPacingEdges, TheWholeMessageTakesItsWireTimeAtEverySpeed)
{
    // 1000 bytes: 320 ms at full speed, ten times as long at 10 %.
    for (const auto& [percent, ns] : {std::pair{100, 320000000LL}, std::pair{50, 640000000LL},
                                      std::pair{10, 3200000000LL}, std::pair{1, 32000000000LL}})
        EXPECT_EQ(sysexpacing::wireEndNs(1000, percent), ns) << percent;
}
} // namespace
