/*
 * Checks a MIDI interface over a cable from its OUT to its IN. messageSizesOf reads the message
 * lengths of a firmware image, messagesFor builds test SysEx messages of those lengths, and run
 * sends them while a CheckEcho collects what comes back. judge then lines up the echo with the
 * sent bytes through echocomparison::align and writes a verdict with an exit status: completed,
 * checkSilent or checkLost from judge, and sendFailed or commandLineUnusable from run.
 */
#include "app/InterfaceCheck.h"

#include "app/CheckEcho.h"
#include "app/EchoComparison.h"
#include "app/ExitPolicy.h"
#include "device/MidiPortLayer.h"
#include "device/system/SysexPacing.h"
#include "upload/SysexFraming.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// Rounds of test messages repeat until they total this many bytes, but there are never more than
// mostRounds.
constexpr std::size_t enoughBytes = 8192;
constexpr int mostRounds = 4;
constexpr auto pauseAfterMessage = std::chrono::milliseconds(300);
// A cable from OUT to IN answers within milliseconds; this long is silence.
constexpr auto firstEchoLimit = std::chrono::seconds(3);
// The final wait ends once no new byte has arrived for this long.
constexpr auto echoSettles = std::chrono::milliseconds(1500);
constexpr auto lastEchoLimit = std::chrono::seconds(10);

// Two uppercase hex digits after "0x", e.g. 247 gives "0xF7".
std::string hex(std::uint8_t byte)
{
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// The estimate is every byte's wire time at the given speed, plus one pause for each message.
double secondsFor(const std::vector<InterfaceCheck::Message>& messages, int speedPercent)
{
    std::size_t bytes = 0;
    for (const auto& message : messages)
        bytes += message.size();
    const auto wireNs =
        static_cast<double>(bytes) * static_cast<double>(sysexpacing::nanosecondsPerByte(speedPercent));
    const auto pauses = std::chrono::duration<double>(pauseAfterMessage).count();
    return wireNs / 1e9 + pauses * static_cast<double>(messages.size());
}
} // namespace

// Walks the image one message at a time and stops at its end or at the first length of zero. A
// null image gives no sizes.
std::vector<int> InterfaceCheck::messageSizesOf(const std::uint8_t* image, std::size_t size)
{
    std::vector<int> sizes;
    for (std::size_t offset = 0; image != nullptr && offset < size;)
    {
        const auto length = nextMessageLength(image + offset, size - offset);
        if (length == 0)
            break;
        sizes.push_back(static_cast<int>(length));
        offset += length;
    }
    return sizes;
}

// Each round holds every distinct size once, in ascending order, then the largest twice more. The
// first round always runs, and later ones run only while the total is below enoughBytes. Example:
// sizes 10, 200, 200 give the round 10, 200, 200, 200, which is 610 bytes. After four rounds the
// total is 2440, still under 8192, so mostRounds ends it at 16 messages.
std::vector<InterfaceCheck::Message> InterfaceCheck::messagesFor(const std::vector<int>& messageSizes)
{
    std::vector<Message> messages;
    if (messageSizes.empty())
        return messages;
    const std::set<int> distinct(messageSizes.begin(), messageSizes.end());
    std::vector<int> round(distinct.begin(), distinct.end());
    // The largest size is where a weak interface fails first.
    round.push_back(round.back());
    round.push_back(round.back());

    std::size_t total = 0;
    for (int r = 0; r < mostRounds && (r == 0 || total < enoughBytes); ++r)
    {
        for (const int size : round)
        {
            // Five bytes is the least that holds F0, 7D, the number, one data byte and F7.
            const int length = std::max(5, size);
            const auto n = static_cast<int>(messages.size());
            // The number stays below 7D, the byte before it; the count starts one above it.
            const int number = n % 0x7D;
            Message message{0xF0, 0x7D, static_cast<std::uint8_t>(number)};
            for (int i = 0; i < length - 4; ++i)
                message.push_back(static_cast<std::uint8_t>((number + 1 + i) & 0x7F));
            message.push_back(0xF7);
            total += message.size();
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

namespace
{
/** What one sent message met on its way back. */
struct MessageBack
{
    std::size_t bytesBack = 0; ///< bytes of it that came back, added ones included
    std::uint8_t lastBack = 0; ///< the last of them
    char fault = 0;            ///< its first difference: 'l'ost, 'c'hanged, 'a'dded; 0 for none
    std::size_t place = 0;     ///< where, numbered from 1 as sent
    std::uint8_t sentByte = 0, gotByte = 0;
};

// length 0 means no byte of the message came back. For a loss, a message shorter than sent reads
// as "short". Example: a 20-byte message with 18 bytes back, the last not F7, lost first at byte
// 7, reads "came back short (18 bytes, without its end): the first byte lost is byte 7."
std::string describe(const MessageBack& back, const InterfaceCheck::Message& sent)
{
    const auto place = std::to_string(back.place);
    const auto length = back.bytesBack;
    if (length == 0)
        return "never came back.";
    switch (back.fault)
    {
    case 'l':
        return "came back " +
               (length < sent.size() ? "short (" + std::to_string(length) + " bytes" +
                                           (back.lastBack != 0xF7 ? ", without its end" : "") + ")"
                                     : "with " + std::to_string(length) + " bytes") +
               ": the first byte lost is byte " + place + ".";
    case 'c':
        return "came back changed at byte " + place + " (sent " + hex(back.sentByte) + ", got " +
               hex(back.gotByte) + ").";
    default:
        return "came back " +
               (length > sent.size() ? std::to_string(length - sent.size()) +
                                           (length - sent.size() == 1 ? " byte" : " bytes") + " too long"
                                     : "with " + std::to_string(length) + " bytes") +
               ": the first byte added is byte " + place + " (" + hex(back.gotByte) + ").";
    }
}

// Messages are numbered from 1, e.g. "message 3 of 16 (200 bytes)".
std::string nameOf(const std::vector<InterfaceCheck::Message>& sent, std::size_t m)
{
    return "message " + std::to_string(m + 1) + " of " + std::to_string(sent.size()) + " (" +
           std::to_string(sent[m].size()) + " bytes)";
}
} // namespace

// Joins the sent messages into one stream and records where each one starts and which message owns
// each byte. The received pieces are joined too, so how the input split them does not matter.
InterfaceCheck::Verdict InterfaceCheck::judge(const std::vector<Message>& sent,
                                              const std::vector<Message>& received, int speedPercent)
{
    Message sentStream, back;
    std::vector<std::size_t> starts, owner;
    for (std::size_t m = 0; m < sent.size(); ++m)
    {
        starts.push_back(sentStream.size());
        sentStream.insert(sentStream.end(), sent[m].begin(), sent[m].end());
        owner.insert(owner.end(), sent[m].size(), m);
    }
    for (const auto& piece : received)
        back.insert(back.end(), piece.begin(), piece.end());

    std::ostringstream text;
    if (back.empty())
    {
        text << "Nothing came back on the input. Check the MIDI cable from the interface's MIDI OUT to "
                "its MIDI IN, and that --inputid names that interface's input (see --list-inputs).\n";
        return {exitstatus::checkSilent, text.str()};
    }
    // An echo identical to the stream passes without any alignment.
    if (back == sentStream || sent.empty())
    {
        text << "Passed: " << sent.size() << " messages, " << sentStream.size()
             << " bytes came back identical (100 %). The interface passes SysEx intact at " << speedPercent
             << " % of MIDI speed.\n";
        return {exitstatus::completed, text.str()};
    }

    const auto steps = echocomparison::align(sentStream, back, starts);
    std::vector<MessageBack> messages(sent.size());
    std::vector<std::size_t> twice;
    std::size_t unasked = 0, intact = 0;
    // The first difference: in a sent message, or whole messages that came back besides.
    constexpr auto none = std::numeric_limits<std::size_t>::max();
    std::size_t firstMessage = none;
    std::string firstExtra;
    // Only the first fault of each message is kept, its place numbered from 1 within the message.
    // A fault at stream offset 45 in a message starting at 40 is byte 6. The first faulty message
    // is taken only if no extra message was found before it.
    const auto note =
        [&](std::size_t m, char fault, std::size_t at, std::uint8_t sentByte, std::uint8_t gotByte)
    {
        auto& message = messages[m];
        if (message.fault == 0)
            message = {message.bytesBack, message.lastBack, fault, at - starts[m] + 1, sentByte, gotByte};
        if (firstMessage == none && firstExtra.empty())
            firstMessage = m;
    };
    std::size_t s = 0, r = 0;
    for (std::size_t i = 0; i < steps.size();)
    {
        const auto step = steps[i];
        // A lost step beside an added one, in either order, is one changed byte. It uses two steps
        // and moves s and r on by one each.
        const bool pairedWithNext =
            i + 1 < steps.size() && steps[i + 1] != step && steps[i + 1] != echocomparison::Step::same;
        if (step == echocomparison::Step::same || (step != echocomparison::Step::same && pairedWithNext))
        {
            // Same, or a lost and an added byte side by side: a changed one.
            const auto m = owner[s];
            if (step == echocomparison::Step::same)
                ++intact;
            else
                note(m, 'c', s, sentStream[s], back[r]);
            ++messages[m].bytesBack;
            messages[m].lastBack = back[r];
            ++s, ++r;
            i += step == echocomparison::Step::same ? 1 : 2;
            continue;
        }
        // A lost byte moves only the sent position.
        if (step == echocomparison::Step::lost)
        {
            note(owner[s], 'l', s, sentStream[s], 0);
            ++s, ++i;
            continue;
        }
        auto end = i;
        while (end < steps.size() && steps[end] == echocomparison::Step::added)
            ++end;
        const Message run(back.begin() + static_cast<std::ptrdiff_t>(r),
                          back.begin() + static_cast<std::ptrdiff_t>(r + end - i));
        // An added run that starts at a message start, or after the last message, and runs from F0
        // to F7 is read as whole messages.
        const bool onAStart = s == sentStream.size() || std::binary_search(starts.begin(), starts.end(), s);
        if (onAStart && run.front() == 0xF0 && run.back() == 0xF7)
        {
            // Whole messages between two sent ones: a copy of one, or not sent at all.
            for (std::size_t from = 0; from < run.size();)
            {
                // to is one past the next F7. The run ends in F7, so the search always stops
                // inside it.
                auto to = std::find(run.begin() + static_cast<std::ptrdiff_t>(from), run.end(), 0xF7) -
                          run.begin() + 1;
                const Message extra(run.begin() + static_cast<std::ptrdiff_t>(from), run.begin() + to);
                // An exact copy of a sent message counts as that message coming back twice.
                // Anything else counts as unasked.
                const auto copyOf = std::find(sent.begin(), sent.end(), extra);
                if (copyOf != sent.end())
                    twice.push_back(static_cast<std::size_t>(copyOf - sent.begin()));
                else
                    ++unasked;
                if (firstMessage == none && firstExtra.empty())
                    firstExtra = copyOf != sent.end() ? nameOf(sent, twice.back()) + " came back twice."
                                                      : "a message that was not sent came back (" +
                                                            std::to_string(extra.size()) + " bytes).";
                from = static_cast<std::size_t>(to);
            }
        }
        else
        {
            // Added bytes belong to the message they came in, or trail the one before.
            const auto m = s > 0 && onAStart ? owner[s - 1] : owner[s];
            note(m, 'a', s, 0, run.front());
            // bytesBack counts the added bytes too, so describe can report the message as too
            // long.
            messages[m].bytesBack += run.size();
            messages[m].lastBack = run.back();
        }
        r += end - i;
        i = end;
    }
    const auto firstFault = firstMessage != none ? nameOf(sent, firstMessage) + " " +
                                                       describe(messages[firstMessage], sent[firstMessage])
                                                 : firstExtra;

    text << "Failed: " << firstFault << "\n"
         << "Bytes back intact: " << intact << " of " << sentStream.size() << " ("
         << intact * 100 / std::max<std::size_t>(1, sentStream.size()) << " %).\n";
    if (!twice.empty())
    {
        text << "Came back twice:";
        for (std::size_t k = 0; k < twice.size(); ++k)
            text << (k == 0 ? " message " : ", ") << twice[k] + 1;
        text << ".\n";
    }
    if (unasked > 0)
        text << "Came back unasked: " << unasked << (unasked == 1 ? " message" : " messages")
             << " that were not sent.\n";
    // Suggests a quarter of the speed, never below 1: 100 gives 25, and 3 gives 1.
    if (speedPercent > 1)
        text << "The interface loses or changes SysEx at " << speedPercent
             << " % of MIDI speed. Check again with --speed " << std::max(1, speedPercent / 4)
             << "; update at the speed that passes.\n";
    else
        text << "The interface loses or changes SysEx even at 1 % of MIDI speed: use another MIDI "
                "interface, one with a real MIDI UART and USB flow control.\n";
    return {exitstatus::checkLost, text.str()};
}

// outputIndex and inputIndex must be in range of the port name lists, which are indexed directly.
int InterfaceCheck::run(MidiPortLayer& ports, int outputIndex, int inputIndex, int speedPercent,
                        const std::vector<Message>& messages, std::ostream& out)
{
    const auto outputs = ports.getOutputNames();
    const auto inputs = ports.getInputNames();
    std::size_t total = 0;
    for (const auto& message : messages)
        total += message.size();

    out << "Checking the MIDI interface from output " << outputIndex + 1 << " \""
        << outputs[outputIndex].toStdString() << "\" to input " << inputIndex + 1 << " \""
        << inputs[inputIndex].toStdString() << "\" at " << speedPercent << " % of MIDI speed.\n"
        << "A MIDI cable must join the interface's MIDI OUT to its MIDI IN. Sending " << messages.size()
        << " test messages (" << total << " bytes), about "
        << static_cast<int>(secondsFor(messages, speedPercent) + 1.0) << " s.\n"
        << std::flush;

    CheckEcho echo;
    auto input = ports.openInput(inputIndex, &echo);
    if (input == nullptr)
    {
        out << "Input " << inputIndex + 1 << " cannot be opened (another program may hold it).\n";
        return exitstatus::commandLineUnusable;
    }
    // The input runs before the first byte goes out, so an early echo is not missed.
    input->start();
    auto output = ports.openOutput(outputIndex);
    if (output == nullptr)
    {
        out << "Output " << outputIndex + 1 << " cannot be opened (another program may hold it).\n";
        return exitstatus::commandLineUnusable;
    }
    output->setSpeedPercent(speedPercent);
    output->setStallLimit(std::chrono::seconds(30));

    std::vector<Message> sent;
    for (const auto& message : messages)
    {
        if (!output->send(message.data(), static_cast<int>(message.size())))
        {
            out << "Sending failed: the MIDI output is gone or took nothing for 30 s.\n";
            return exitstatus::sendFailed;
        }
        sent.push_back(message);
        // Only after the first message, the check waits up to three seconds for any echo. On
        // silence it stops sending, and judge then reports checkSilent.
        if (sent.size() == 1)
        {
            const auto giveUpAt = std::chrono::steady_clock::now() + firstEchoLimit;
            while (echo.bytesSoFar() == 0 && std::chrono::steady_clock::now() < giveUpAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (echo.bytesSoFar() == 0)
                break;
        }
        std::this_thread::sleep_for(pauseAfterMessage);
    }

    // Only the messages actually sent count toward the bytes expected back.
    std::size_t sentBytes = 0;
    for (const auto& message : sent)
        sentBytes += message.size();
    // The last echoes may still be on their way.
    const auto giveUpAt = std::chrono::steady_clock::now() + lastEchoLimit;
    std::size_t lastBytes = 0;
    auto lastChange = std::chrono::steady_clock::now();
    // The wait ends when as many bytes as were sent have come back, when nothing new has arrived
    // for echoSettles, or when lastEchoLimit has passed.
    for (;;)
    {
        const auto bytes = echo.bytesSoFar();
        const auto now = std::chrono::steady_clock::now();
        if (bytes != lastBytes)
        {
            lastBytes = bytes;
            lastChange = now;
        }
        if (bytes >= sentBytes || now - lastChange >= echoSettles || now >= giveUpAt)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Both ports are closed before judging, so the collected echo is complete when it is read.
    output = nullptr;
    input = nullptr;

    const auto verdict = judge(sent, echo.whatCameBack(), speedPercent);
    out << verdict.text << std::flush;
    return verdict.status;
}
