#include "device/system/AlsaMidiOutputPort.h"

#include "device/system/SysexPacing.h"
#include "device/system/WireClock.h"

#include <alsa/asoundlib.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace
{
constexpr const char* clientName = "Davirodir by Zevarir";

// A sequencer whose own pool is full answers EAGAIN; it drains within
// milliseconds, so a piece that still cannot go after this long never will.
constexpr auto busyRetryFor = std::chrono::seconds(2);
constexpr auto busyRetryStep = std::chrono::milliseconds(1);
// How often a send waiting for the device looks for a cancel.
constexpr int roomPollMs = 20;
constexpr auto drainLookStep = std::chrono::milliseconds(2);
// snd-seq-midi numbers a card's ports: device x 32 + subdevice.
constexpr int portsPerRawMidiDevice = 32;

/** Our own clients: the listing's, and one for every port open. */
bool isOwnClient(snd_seq_client_info_t* info)
{
    return juce::String(snd_seq_client_info_get_name(info)) == clientName;
}
} // namespace

_snd_seq* AlsaMidiOutputPort::openListingClient()
{
    snd_seq_t* handle = nullptr;
    if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(handle, clientName);
    return handle;
}

void AlsaMidiOutputPort::closeListingClient(_snd_seq* handle)
{
    if (handle != nullptr)
        snd_seq_close(handle);
}

std::vector<AlsaMidiOutputPort::Destination> AlsaMidiOutputPort::listDestinations(_snd_seq* handle)
{
    std::vector<Destination> found;
    if (handle == nullptr)
        return found;

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(handle, client) == 0)
    {
        if (isOwnClient(client))
            continue;
        const int clientId = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(handle, port) == 0)
        {
            // The test JUCE's own listing makes, so that ids mean what they meant.
            if ((snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_SUBS_WRITE) != 0)
                found.push_back({clientId, snd_seq_port_info_get_port(port),
                                 juce::String::fromUTF8(snd_seq_port_info_get_name(port)),
                                 snd_seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT
                                     ? std::max(-1, snd_seq_client_info_get_card(client))
                                     : -1});
        }
    }
    return found;
}

namespace
{
/** The card's rawmidi output behind a port of snd-seq-midi, opened for
    writing without blocking; null when the port has none or another program
    holds it. The device's own names must match the port's, so that a port
    numbered otherwise is never taken for another. */
snd_rawmidi_t* openRawMidiBehind(const AlsaMidiOutputPort::Destination& destination)
{
    if (destination.card < 0)
        return nullptr;
    const int device = destination.port / portsPerRawMidiDevice;
    const int subdevice = destination.port % portsPerRawMidiDevice;
    char name[64];
    std::snprintf(name, sizeof(name), "hw:%d,%d,%d", destination.card, device, subdevice);
    snd_rawmidi_t* output = nullptr;
    if (snd_rawmidi_open(nullptr, &output, name, SND_RAWMIDI_NONBLOCK) < 0)
        return nullptr;

    snd_rawmidi_info_t* info = nullptr;
    snd_rawmidi_info_alloca(&info);
    const bool sameDevice =
        snd_rawmidi_info(output, info) == 0 &&
        (destination.name == juce::String::fromUTF8(snd_rawmidi_info_get_subdevice_name(info)) ||
         (*snd_rawmidi_info_get_name(info) != '\0' &&
          destination.name.startsWith(juce::String::fromUTF8(snd_rawmidi_info_get_name(info)))));
    if (!sameDevice)
    {
        snd_rawmidi_close(output);
        return nullptr;
    }
    return output;
}
} // namespace

std::unique_ptr<AlsaMidiOutputPort> AlsaMidiOutputPort::open(const Destination& destination)
{
    if (auto* output = openRawMidiBehind(destination))
        return std::unique_ptr<AlsaMidiOutputPort>(new AlsaMidiOutputPort(nullptr, -1, output, destination));

    snd_seq_t* handle = nullptr;
    // Non-blocking: no call may sleep in the kernel where a cancel cannot reach it.
    if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(handle, clientName);
    const int source = snd_seq_create_simple_port(
        handle, destination.name.toRawUTF8(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // The subscription is what makes the kernel open the device for writing.
    if (source < 0 || snd_seq_connect_to(handle, source, destination.client, destination.port) < 0)
    {
        snd_seq_close(handle);
        return nullptr;
    }
    return std::unique_ptr<AlsaMidiOutputPort>(new AlsaMidiOutputPort(handle, source, nullptr, destination));
}

AlsaMidiOutputPort::AlsaMidiOutputPort(_snd_seq* handle, int source, _snd_rawmidi* output,
                                       const Destination& destinationToUse)
    : seq(handle), sourcePort(source), rawmidi(output), destination(destinationToUse)
{
}

AlsaMidiOutputPort::~AlsaMidiOutputPort()
{
    if (rawmidi != nullptr)
    {
        // Closing waits up to 10 s for the kernel's buffer to reach a device;
        // one that has stopped taking data never takes it.
        if (isCancelled() || hasGone())
            snd_rawmidi_drop(rawmidi);
        snd_rawmidi_close(rawmidi);
    }
    if (seq != nullptr)
        snd_seq_close(seq);
}

bool AlsaMidiOutputPort::hasGone()
{
    if (rawmidi != nullptr)
    {
        snd_rawmidi_status_t* status = nullptr;
        snd_rawmidi_status_alloca(&status);
        return snd_rawmidi_status(rawmidi, status) < 0;
    }
    // A port plugged in again may take the old address, but not our connection.
    snd_seq_port_subscribe_t* subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_addr_t sender{static_cast<unsigned char>(snd_seq_client_id(seq)),
                          static_cast<unsigned char>(sourcePort)};
    snd_seq_addr_t dest{static_cast<unsigned char>(destination.client),
                        static_cast<unsigned char>(destination.port)};
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &dest);
    return snd_seq_get_port_subscription(seq, subscription) < 0;
}

bool AlsaMidiOutputPort::send(const std::uint8_t* data, int count)
{
    if (data == nullptr || count <= 0)
        return false;
    const auto began = std::chrono::steady_clock::now();
    lastProgress = began;
    const auto sinceBegan = [began](std::int64_t ns)
    { return began + std::chrono::nanoseconds(std::max<std::int64_t>(0, ns)); };
    WireClock wire(speedPercent);
    for (const auto& piece : sysexpacing::planPieces(count, speedPercent))
    {
        if (!waitUntil(sinceBegan(wire.mayHandOverAt(piece.length))) ||
            !outputPiece(data + piece.offset, piece.length))
            return false;
        wire.handedOver(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began)
                .count(),
            piece.length);
    }
    // A message still in the kernel's buffer has not been sent.
    if (rawmidi != nullptr && !drainRawMidi())
        return false;
    // The pause after a message must start once its last byte is on the wire.
    return waitUntil(sinceBegan(wire.wireEndNs()));
}

bool AlsaMidiOutputPort::outputPiece(const std::uint8_t* data, int length)
{
    if (rawmidi != nullptr)
        return writeRawMidi(data, length);

    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, sourcePort);
    // To the port itself: sent to the subscribers, an event for a port that
    // has gone would find none and vanish without an error.
    snd_seq_ev_set_dest(&event, destination.client, destination.port);
    snd_seq_ev_set_direct(&event);
    // What snd_seq_ev_set_sysex does, without its sign-changing mask.
    event.type = SND_SEQ_EVENT_SYSEX;
    event.flags = static_cast<unsigned char>((event.flags & ~SND_SEQ_EVENT_LENGTH_MASK) |
                                             SND_SEQ_EVENT_LENGTH_VARIABLE);
    event.data.ext.len = static_cast<unsigned int>(length);
    event.data.ext.ptr = const_cast<std::uint8_t*>(data);

    const auto giveUpAt = std::chrono::steady_clock::now() + busyRetryFor;
    for (;;)
    {
        const int result = snd_seq_event_output_direct(seq, &event);
        if (result >= 0)
            return true;
        if (result != -EAGAIN || std::chrono::steady_clock::now() >= giveUpAt)
            return false;
        if (!waitUntil(std::chrono::steady_clock::now() + busyRetryStep))
            return false;
    }
}

bool AlsaMidiOutputPort::writeRawMidi(const std::uint8_t* data, int length)
{
    int written = 0;
    while (written < length)
    {
        // The kernel counts a write's bytes as in its buffer before it has
        // copied them in, and a driver that reads meanwhile sends what the
        // buffer held before: through snd-usb-audio, whole pieces arrived as
        // zeros or as the bytes written 4 KB earlier. A driver reads only
        // while the output runs. With the buffer empty, stopping the output
        // loses nothing, and the write starts it again once its bytes are in.
        if (!drainRawMidi() || snd_rawmidi_drop(rawmidi) < 0)
            return false;
        const auto result = snd_rawmidi_write(rawmidi, data + written, static_cast<size_t>(length - written));
        if (result > 0)
        {
            written += static_cast<int>(result);
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (result != -EAGAIN && result != 0)
            return false; // the card has gone
        if (!waitForRoom())
            return false;
    }
    return true;
}

bool AlsaMidiOutputPort::drainRawMidi()
{
    snd_rawmidi_status_t* status = nullptr;
    snd_rawmidi_status_alloca(&status);
    snd_rawmidi_params_t* params = nullptr;
    snd_rawmidi_params_alloca(&params);
    if (snd_rawmidi_params_current(rawmidi, params) < 0)
        return false;
    const auto bufferSize = snd_rawmidi_params_get_buffer_size(params);
    size_t waiting = bufferSize;
    for (;;)
    {
        if (snd_rawmidi_status(rawmidi, status) < 0)
            return false;
        const auto avail = snd_rawmidi_status_get_avail(status);
        if (avail >= bufferSize)
            return true;
        if (bufferSize - avail < waiting)
        {
            waiting = bufferSize - avail;
            lastProgress = std::chrono::steady_clock::now();
        }
        // Polling would wake at once: the buffer has room while it drains.
        if (stalledTooLong() || !waitUntil(std::chrono::steady_clock::now() + drainLookStep))
            return false;
    }
}

bool AlsaMidiOutputPort::stalledTooLong() const
{
    return stallLimit.count() > 0 && std::chrono::steady_clock::now() - lastProgress >= stallLimit;
}

bool AlsaMidiOutputPort::waitForRoom()
{
    if (isCancelled() || stalledTooLong())
        return false;
    const int count = snd_rawmidi_poll_descriptors_count(rawmidi);
    std::vector<pollfd> descriptors(static_cast<std::size_t>(std::max(count, 0)));
    const int filled = snd_rawmidi_poll_descriptors(rawmidi, descriptors.data(),
                                                    static_cast<unsigned int>(descriptors.size()));
    if (filled <= 0)
        return false;
    if (::poll(descriptors.data(), static_cast<nfds_t>(filled), roomPollMs) < 0 && errno != EINTR)
        return false;
    unsigned short events = 0;
    if (snd_rawmidi_poll_descriptors_revents(rawmidi, descriptors.data(), static_cast<unsigned int>(filled),
                                             &events) < 0)
        return false;
    return (events & (POLLERR | POLLHUP | POLLNVAL)) == 0 && !isCancelled();
}

bool AlsaMidiOutputPort::isCancelled()
{
    const std::lock_guard<std::mutex> lock(cancelMutex);
    return cancelled;
}

bool AlsaMidiOutputPort::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(cancelMutex);
    // wait_until may wake early; only the clock says when the time is over.
    while (!cancelled && std::chrono::steady_clock::now() < deadline)
        cancelSignal.wait_until(lock, deadline);
    return !cancelled;
}

void AlsaMidiOutputPort::cancelStalledSend()
{
    const std::lock_guard<std::mutex> lock(cancelMutex);
    cancelled = true;
    cancelSignal.notify_all();
}
