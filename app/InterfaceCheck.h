#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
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
    what the update will send; their bytes count up and no byte equals the
    one before it, so a lost, changed or doubled byte shows exactly where it
    happened. What came back is lined up with what was sent by content (see
    EchoComparison.h), not by where JUCE saw messages begin and end. The
    logic that needs no port (the messages, the verdict) is in plain static
    functions. */
class InterfaceCheck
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
        the whole holds at least 8 KiB (at most 4 rounds). Message n (from 0)
        of L bytes: F0 7D <n mod 125>, then L - 4 bytes counting up from
        (n mod 125) + 1, each mod 128, then F7; a size below 5 counts as 5.
        (The number stays below 7D, so no byte equals its neighbour.) Empty
        for no sizes. */
    static std::vector<Message> messagesFor(const std::vector<int>& messageSizes);

    /** The sizes of the whole messages of an image, in order (see
        SysexFraming.h). */
    static std::vector<int> messageSizesOf(const std::uint8_t* image, std::size_t size);

    /** Compares what came back (pieces in the order they came; their bytes
        in a row are the stream that came back) with what was sent: status 0
        when every byte came back once, in order, unchanged; 8 when not a byte
        came back; 7 otherwise, naming the first message that differs and the
        first byte lost, changed or added in it (numbered from 1 as sent), the
        bytes that came back intact, the messages that came back twice or
        unasked, and the --speed to try next (a quarter of speedPercent, at
        least 1: at half the speed a cable with half the bytes ahead in its
        buffer still fails). A message none of whose bytes came back is told
        as never come back. */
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
    InterfaceCheck() = delete;
};
