/*
 * Formats and writes the automatic update's progress lines. started resets the count and prints
 * the full estimate, messageSent prints only when the whole percent rises, and ended prints the
 * final line. Each of these takes the one mutex before touching sent or lastPercent and before
 * writing, so lines from different threads never mix. tenthsOfSecondsLeft reads no member and
 * needs no lock.
 */
#include "app/ProgressLines.h"

#include "device/MidiWire.h"

namespace
{
constexpr std::int64_t pauseAfterMessageUs = 300000;
constexpr std::int64_t completionPauseUs = 5000000;

std::string secondsText(std::int64_t tenths)
{
    // Integer arithmetic: the decimal point must not follow the locale.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
} // namespace

ProgressLines::ProgressLines(std::ostream& out_, std::uint32_t totalBytes, int totalMessages,
                             int bitsPerSecond_, int speedPercent_)
    : out(out_), total(totalBytes), messages(totalMessages), bitsPerSecond(bitsPerSecond_),
      speedPercent(speedPercent_)
{
}

std::int64_t ProgressLines::tenthsOfSecondsLeft(std::uint64_t bytesLeft, int messagesLeft, int bps,
                                                int percent)
{
    // Wire time is zero when either rate is not positive, which also keeps the division away from
    // zero; multiplying by 100 before dividing by percent makes --speed 50 double the wire time.
    const auto wireUs = bps > 0 && percent > 0
                            ? static_cast<std::int64_t>(bytesLeft) * midiwire::bitsPerByte * 1000000 * 100 /
                                  (static_cast<std::int64_t>(bps) * percent)
                            : 0;
    const auto us = wireUs + pauseAfterMessageUs * messagesLeft + completionPauseUs;
    // Rounds half up to tenths: 1,234,567 µs plus 50,000 is 1,284,567, and dividing by 100,000
    // gives 12, printed as 1.2.
    return (us + 50000) / 100000;
}

std::string ProgressLines::position(std::uint64_t tenthsLeft) const
{
    // Truncated whole percent: 2 of 3 bytes shows 66; a zero total shows 0 rather than dividing by
    // zero.
    const auto percent = total > 0 ? static_cast<std::uint64_t>(sent) * 100 / total : 0;
    return std::to_string(percent) + "\t" + std::to_string(sent) + "\t" + std::to_string(total) + "\t" +
           secondsText(static_cast<std::int64_t>(tenthsLeft));
}

void ProgressLines::started()
{
    const std::lock_guard<std::mutex> guard(lock);
    sent = 0;
    // Starting at 0 rather than -1 means the first progress line comes only at 1 percent, since
    // the start line already stands for 0.
    lastPercent = 0;
    write("start\t" + position(static_cast<std::uint64_t>(
                          tenthsOfSecondsLeft(total, messages, bitsPerSecond, speedPercent))));
}

void ProgressLines::messageSent(std::uint32_t bytesSent, int messagesSent)
{
    const std::lock_guard<std::mutex> guard(lock);
    sent = bytesSent;
    // An update with no bytes counts as complete; with 3 bytes, the first byte gives 33 and
    // prints, and a later call still at 33 prints nothing.
    const auto percent = total > 0 ? static_cast<int>(static_cast<std::uint64_t>(sent) * 100 / total) : 100;
    if (percent <= lastPercent)
        return;
    lastPercent = percent;
    const auto tenths =
        tenthsOfSecondsLeft(total - sent, messages - messagesSent, bitsPerSecond, speedPercent);
    write("progress\t" + position(static_cast<std::uint64_t>(tenths)));
}

void ProgressLines::ended(const char* outcome, int status)
{
    const std::lock_guard<std::mutex> guard(lock);
    // The end line always shows 0.0 seconds left, with the percent and byte count from the last
    // messageSent.
    write("end\t" + position(0) + "\t" + outcome + "\t" + std::to_string(status));
}

void ProgressLines::write(const std::string& line)
{
    out << line << "\n" << std::flush;
}
