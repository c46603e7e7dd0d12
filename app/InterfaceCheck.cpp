#include "app/InterfaceCheck.h"

#include "app/ExitPolicy.h"
#include "device/MidiPortLayer.h"
#include "device/system/SysexPacing.h"
#include "upload/SysexFraming.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

namespace
{
constexpr std::size_t enoughBytes = 8192;
constexpr int mostRounds = 4;
constexpr auto pauseAfterMessage = std::chrono::milliseconds(300);
// A cable from OUT to IN answers within milliseconds; this long is silence.
constexpr auto firstEchoLimit = std::chrono::seconds(3);
constexpr auto echoSettles = std::chrono::milliseconds(1500);
constexpr auto lastEchoLimit = std::chrono::seconds(10);

std::string hex(std::uint8_t byte)
{
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

/** Whether a message that came back carries, in its third byte, the number of
    one of the next few messages sent after message m rather than m's own: then
    m itself never came back, and comparing them would blame the wrong one. */
bool answersALaterMessage(const InterfaceCheck::Message& back,
                          const std::vector<InterfaceCheck::Message>& sent, std::size_t m)
{
    constexpr std::size_t lookAhead = 8;
    if (back.size() < 3 || back[2] == sent[m][2])
        return false;
    for (auto later = m + 1; later < sent.size() && later <= m + lookAhead; ++later)
        if (back[2] == sent[later][2])
            return true;
    return false;
}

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
            const int length = std::max(5, size);
            const auto n = static_cast<int>(messages.size());
            Message message{0xF0, 0x7D, static_cast<std::uint8_t>(n & 0x7F)};
            for (int i = 0; i < length - 4; ++i)
                message.push_back(static_cast<std::uint8_t>((n + i) & 0x7F));
            message.push_back(0xF7);
            total += message.size();
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

InterfaceCheck::Verdict InterfaceCheck::judge(const std::vector<Message>& sent,
                                              const std::vector<Message>& received, int speedPercent)
{
    std::size_t sentBytes = 0, receivedBytes = 0, intactBytes = 0;
    for (const auto& message : sent)
        sentBytes += message.size();
    for (const auto& message : received)
        receivedBytes += message.size();

    std::ostringstream text;
    if (receivedBytes == 0)
    {
        text << "Nothing came back on the input. Check the MIDI cable from the interface's MIDI OUT to "
                "its MIDI IN, and that --inputid names that interface's input (see --list-inputs).\n";
        return {exitstatus::checkSilent, text.str()};
    }

    std::string firstFault;
    std::size_t next = 0;
    for (std::size_t m = 0; m < sent.size(); ++m)
    {
        const auto& out = sent[m];
        const std::string which = "message " + std::to_string(m + 1) + " of " + std::to_string(sent.size()) +
                                  " (" + std::to_string(out.size()) + " bytes)";
        const Message* answer = nullptr;
        if (next < received.size() && !answersALaterMessage(received[next], sent, m))
            answer = &received[next++];
        if (answer == nullptr)
        {
            if (firstFault.empty())
                firstFault = which + " never came back.";
            continue;
        }
        const auto& back = *answer;
        const auto common = std::min(out.size(), back.size());
        std::size_t same = 0;
        while (same < common && out[same] == back[same])
            ++same;
        intactBytes += same;
        if (same == out.size() && back.size() == out.size())
            continue;
        if (!firstFault.empty())
            continue;
        // A cable that drops bytes loses them where the first difference is.
        if (back.size() < out.size())
            firstFault = which + " came back short (" + std::to_string(back.size()) + " bytes" +
                         (back.empty() || back.back() != 0xF7 ? ", without its end" : "") +
                         "): the first byte lost is byte " + std::to_string(same + 1) + ".";
        else if (same == common)
            firstFault = which + " came back " + std::to_string(back.size() - out.size()) +
                         " bytes too long, from byte " + std::to_string(same + 1) + " on.";
        else
            firstFault = which + " came back changed at byte " + std::to_string(same + 1) + " (sent " +
                         hex(out[same]) + ", got " + hex(back[same]) + ").";
    }

    if (firstFault.empty())
    {
        text << "Passed: " << sent.size() << " messages, " << sentBytes
             << " bytes came back identical (100 %). The interface passes SysEx intact at " << speedPercent
             << " % of MIDI speed.\n";
        return {exitstatus::completed, text.str()};
    }

    text << "Failed: " << firstFault << "\n"
         << "Bytes back intact: " << intactBytes << " of " << sentBytes << " ("
         << intactBytes * 100 / std::max<std::size_t>(1, sentBytes) << " %).\n";
    if (speedPercent > 1)
        text << "The interface loses or changes SysEx at " << speedPercent
             << " % of MIDI speed. Check again with --speed " << std::max(1, speedPercent / 4)
             << "; update at the speed that passes.\n";
    else
        text << "The interface loses or changes SysEx even at 1 % of MIDI speed: use another MIDI "
                "interface, one with a real MIDI UART and USB flow control.\n";
    return {exitstatus::checkLost, text.str()};
}

void InterfaceCheck::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Only SysEx is compared; a clock or active sensing from the interface is not ours.
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0 || bytes[0] != 0xF0)
        return;
    const std::lock_guard<std::mutex> lock(receivedLock);
    endUnfinishedUnlessContinued(bytes, static_cast<std::size_t>(size));
    received.emplace_back(bytes, bytes + size);
}

void InterfaceCheck::handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* bytes, int size, double)
{
    // JUCE hands over all of the message so far each time.
    if (size <= 0 || bytes[0] != 0xF0)
        return;
    const std::lock_guard<std::mutex> lock(receivedLock);
    endUnfinishedUnlessContinued(bytes, static_cast<std::size_t>(size));
    unfinished.assign(bytes, bytes + size);
}

void InterfaceCheck::endUnfinishedUnlessContinued(const juce::uint8* bytes, std::size_t size)
{
    // A message whose F7 was lost never ends: the next F0, whole or in part, cuts it short.
    if (!unfinished.empty() &&
        !(size >= unfinished.size() && std::equal(unfinished.begin(), unfinished.end(), bytes)))
        received.push_back(std::move(unfinished));
    unfinished.clear();
}

std::vector<InterfaceCheck::Message> InterfaceCheck::receivedSoFar(std::size_t* bytes)
{
    const std::lock_guard<std::mutex> lock(receivedLock);
    auto all = received;
    if (!unfinished.empty())
        all.push_back(unfinished);
    if (bytes != nullptr)
    {
        *bytes = 0;
        for (const auto& message : all)
            *bytes += message.size();
    }
    return all;
}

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

    InterfaceCheck check;
    auto input = ports.openInput(inputIndex, &check);
    if (input == nullptr)
    {
        out << "Input " << inputIndex + 1 << " cannot be opened (another program may hold it).\n";
        return exitstatus::commandLineUnusable;
    }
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
        if (sent.size() == 1)
        {
            const auto giveUpAt = std::chrono::steady_clock::now() + firstEchoLimit;
            std::size_t bytes = 0;
            while (check.receivedSoFar(&bytes), bytes == 0 && std::chrono::steady_clock::now() < giveUpAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (bytes == 0)
                break;
        }
        std::this_thread::sleep_for(pauseAfterMessage);
    }

    // The last echoes may still be on their way.
    const auto giveUpAt = std::chrono::steady_clock::now() + lastEchoLimit;
    std::size_t lastBytes = 0;
    auto lastChange = std::chrono::steady_clock::now();
    for (;;)
    {
        std::size_t bytes = 0;
        const auto back = check.receivedSoFar(&bytes);
        const auto now = std::chrono::steady_clock::now();
        if (bytes != lastBytes)
        {
            lastBytes = bytes;
            lastChange = now;
        }
        if (back.size() >= sent.size() || now - lastChange >= echoSettles || now >= giveUpAt)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    output = nullptr;
    input = nullptr;

    const auto verdict = judge(sent, check.receivedSoFar(), speedPercent);
    out << verdict.text << std::flush;
    return verdict.status;
}
