#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class MidiPortLayer;

/** "--check-interface": does the user's MIDI interface pass SysEx intact?
    With a cable from its MIDI OUT to its MIDI IN, the check sends test
    messages out of the chosen output, through the same send path and at the
    same pace as an update, reads what comes back on the chosen input and
    compares byte for byte. The Zodeduri itself cannot answer, so this is the
    one way to find a cable that drops bytes before it breaks an update.

    The test messages have the image's own sizes, so the interface meets
    what the update will send; each one's bytes count up, so a lost or
    changed byte shows where it happened. The logic that needs no port
    (the messages, the verdict) is in plain static functions. */
class InterfaceCheck : private juce::MidiInputCallback
{
public:
    using Message = std::vector<std::uint8_t>;

    /** What a verdict says: the exit status and the text for the user. */
    struct Verdict
    {
        int status;
        std::string text;
    };

    /** The test messages for an image of these message sizes: every size
        that occurs once and the largest twice more, the set repeated until
        the whole holds at least 8 KiB (at most 4 times). Message n (from 0)
        of L bytes: F0 7D <n mod 128>, then L - 4 bytes counting up from n,
        each mod 128, then F7; a size below 5 counts as 5. Empty for no
        sizes. */
    static std::vector<Message> messagesFor(const std::vector<int>& messageSizes);

    /** The sizes of the whole messages of an image, in order (see
        SysexFraming.h). */
    static std::vector<int> messageSizesOf(const std::uint8_t* image, std::size_t size);

    /** Compares what came back with what was sent, message by message:
        status 0 when every message came back identical, 8 when not a byte
        came back, 7 otherwise, naming the first message that came back short,
        changed or not at all, at which byte, and the --speed to try next
        (a quarter of speedPercent, at least 1: at half the speed a cable
        with half the bytes ahead in its buffer still fails). Messages come back in order; one
        whose third byte names a later message answers that one, so a message
        lost whole is told as never come back. */
    static Verdict judge(const std::vector<Message>& sent, const std::vector<Message>& received,
                         int speedPercent);

    /** Runs the check between the output and the input at these indexes of
        the layer's lists (as --outputid and --inputid count them, less one)
        and prints what it does and its verdict on out; returns the verdict's
        status, or exitstatus::sendFailed when a message could not be sent.
        Stops early, with status 8, when nothing has come back within a few
        seconds of the first message. */
    static int run(MidiPortLayer& ports, int outputIndex, int inputIndex, int speedPercent,
                   const std::vector<Message>& messages, std::ostream& out);

private:
    InterfaceCheck() = default;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* bytes, int size, double) override;
    /** With the lock held: keeps the unfinished message as received, cut short,
        unless these bytes (a message so far) go on from it. */
    void endUnfinishedUnlessContinued(const juce::uint8* bytes, std::size_t size);
    /** What came back, a message still unfinished (its F7 not yet or never seen) last. */
    std::vector<Message> receivedSoFar(std::size_t* bytes = nullptr);

    std::mutex receivedLock;
    std::vector<Message> received;
    Message unfinished;
};
