#pragma once

#include "device/MidiOutputPort.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct _snd_seq;
struct _snd_rawmidi;

/** A MIDI output on the ALSA sequencer, written on alsa-lib directly.

    JUCE's Linux output re-encodes a message and sends a SysEx as one event;
    the kernel writes an event into the device's 4096-byte buffer or drops
    it, with no error, and the encoder restarts at an inner F0. Here the bytes
    go out as given, in pieces paced to the wire (see SysexPacing.h).

    A port of a sound card (a kernel client) is written through the card's
    own rawmidi device instead, as amidi does: there the kernel makes a
    writer wait while the device takes no data, where the sequencer would
    drop what does not fit its buffer and report nothing. Software ports, and
    a card's port whose rawmidi device another program holds, go through the
    sequencer, each piece addressed to the port itself, so that a port that
    has gone makes the send fail instead of vanishing.

    A send returns once its last byte's wire time is over and, on rawmidi,
    once the kernel has handed the message to the device. Linux only. */
class AlsaMidiOutputPort : public MidiOutputPort
{
public:
    /** A writable, subscribable sequencer port of another client. */
    struct Destination
    {
        int client;
        int port;
        juce::String name;
        /** The sound card behind a kernel client; -1 for a program's port. */
        int card = -1;
    };

    /** Opens the client through which the ports are listed; null without a sequencer. */
    static _snd_seq* openListingClient();
    static void closeListingClient(_snd_seq* handle);

    /** The sequencer's output ports in client order, as JUCE lists them,
        leaving out the updater's own clients; empty for a null handle. One
        client asked again and again, so that looking twice a second does not
        announce a new client each time. */
    static std::vector<Destination> listDestinations(_snd_seq* listingClient);

    /** Opens the card's rawmidi device behind the port, or else a sequencer
        client of its own connected to the port. Null when neither opens. */
    static std::unique_ptr<AlsaMidiOutputPort> open(const Destination& destination);

    ~AlsaMidiOutputPort() override;

    /** False when the message did not go out whole: the port has gone or
        refused it, the device took nothing for the stall limit, or the send
        was cancelled. */
    bool send(const std::uint8_t* data, int count) override;

    /** Ends every wait of a send in progress at once, wire time included,
        and makes it and every later send fail. */
    void cancelStalledSend() override;

    /** The card has gone (rawmidi), or the port or our connection to it has
        (sequencer). */
    bool hasGone() override;

    /** Whether the bytes go through the card's rawmidi device. */
    bool writesRawMidi() const noexcept { return rawmidi != nullptr; }

private:
    AlsaMidiOutputPort(_snd_seq* handle, int sourcePort, _snd_rawmidi* rawmidi,
                       const Destination& destination);

    /** Waits until the deadline; false when cancelled first. */
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    bool isCancelled();
    bool outputPiece(const std::uint8_t* data, int length);
    /** Writes into an empty kernel buffer only, with the driver's output
        stopped until the bytes are in. */
    bool writeRawMidi(const std::uint8_t* data, int length);
    /** Waits until the kernel has handed every byte to the device. */
    bool drainRawMidi();
    /** Waits up to a few milliseconds for the device to take bytes; false
        when the device has gone. */
    bool waitForRoom();
    bool stalledTooLong() const;

    _snd_seq* const seq;
    const int sourcePort;
    _snd_rawmidi* const rawmidi;
    const Destination destination;
    std::chrono::steady_clock::time_point lastProgress;

    std::mutex cancelMutex;
    std::condition_variable cancelSignal;
    bool cancelled = false;
};
