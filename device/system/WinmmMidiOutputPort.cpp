#include "device/system/WinmmMidiOutputPort.h"

#include "device/system/SysexPacing.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstring>

namespace
{
using Clock = std::chrono::steady_clock;

// After midiOutReset a driver hands back its buffers at once; this is a bound.
constexpr std::chrono::milliseconds resetDeadline{1000};
constexpr std::chrono::milliseconds pollStep{1};
// The plan never has more than maxBytesAhead / maxPieceBytes + 1 pieces ahead
// of the wire; this bound only matters for a driver that falls behind it.
constexpr std::size_t maxInFlight = 8;

HMIDIOUT toHandle(void* handle)
{
    return static_cast<HMIDIOUT>(handle);
}
} // namespace

/** The bytes and their header live together: one the driver never gave back
    must not be freed under it. */
struct WinmmMidiOutputPort::Buffer
{
    char bytes[sysexpacing::maxPieceBytes];
    MIDIHDR header{};
    Clock::time_point wireEnd; // when its last byte should have left at the plan's pace

    bool isDone() const
    {
        // The driver sets the flag from a thread of its own.
        return (reinterpret_cast<const volatile DWORD&>(header.dwFlags) & MHDR_DONE) != 0;
    }
};

std::unique_ptr<WinmmMidiOutputPort> WinmmMidiOutputPort::open(const juce::String& juceName)
{
    // The list as juce_win32_Midi.cpp makes it: the devices whose capabilities
    // can be read, in device order, duplicate names numbered.
    juce::StringArray names;
    std::vector<UINT> ids;
    for (UINT id = 0; id < midiOutGetNumDevs(); ++id)
    {
        MIDIOUTCAPSW caps{};
        if (midiOutGetDevCapsW(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            continue;
        names.add(juce::String(caps.szPname));
        ids.push_back(id);
    }
    names.appendNumbersToDuplicates(false, false, juce::CharPointer_UTF8("-"), juce::CharPointer_UTF8(""));
    const int index = names.indexOf(juceName);
    if (index < 0)
        return nullptr;
    HMIDIOUT handle = nullptr;
    const auto id = ids[static_cast<std::size_t>(index)];
    if (midiOutOpen(&handle, id, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return nullptr;
    return std::unique_ptr<WinmmMidiOutputPort>(new WinmmMidiOutputPort(handle, id, names[index]));
}

WinmmMidiOutputPort::WinmmMidiOutputPort(void* openedHandle, unsigned int id, const juce::String& juceName)
    : handle(openedHandle), deviceId(id), name(juceName)
{
}

WinmmMidiOutputPort::~WinmmMidiOutputPort()
{
    // A reset makes a real driver send note-offs on every channel: only for
    // a driver that kept buffers of a send that failed.
    if (driverKeepsBuffers)
        midiOutReset(toHandle(handle));
    midiOutClose(toHandle(handle));
}

bool WinmmMidiOutputPort::send(const std::uint8_t* data, int count)
{
    if (data == nullptr || count <= 0 || !waitUntil(Clock::time_point{}))
        return false;
    const auto out = toHandle(handle);
    const auto began = Clock::now();
    std::vector<std::unique_ptr<Buffer>> inFlight; // in the order handed over
    std::vector<std::unique_ptr<Buffer>> spare;
    auto outcome = Wait::done;
    bool refused = false;

    auto lastProgress = began;
    for (const auto& piece : sysexpacing::planPieces(count, speedPercent))
    {
        if (!waitUntil(began + std::chrono::nanoseconds(piece.notBeforeNs)))
        {
            outcome = Wait::cancelled;
            break;
        }
        // Buffers the driver has handed back are reused; with too many out, the oldest is waited for.
        while (!inFlight.empty() && (inFlight.front()->isDone() || inFlight.size() >= maxInFlight))
        {
            outcome = waitForDriver(*inFlight.front(), lastProgress);
            if (outcome != Wait::done)
                break;
            midiOutUnprepareHeader(out, &inFlight.front()->header, sizeof(MIDIHDR));
            spare.push_back(std::move(inFlight.front()));
            inFlight.erase(inFlight.begin());
        }
        if (outcome != Wait::done)
            break;

        auto buffer = spare.empty() ? std::make_unique<Buffer>() : std::move(spare.back());
        if (!spare.empty())
            spare.pop_back();
        std::memcpy(buffer->bytes, data + piece.offset, static_cast<std::size_t>(piece.length));
        buffer->header = MIDIHDR{};
        buffer->header.lpData = buffer->bytes;
        buffer->header.dwBufferLength = buffer->header.dwBytesRecorded = static_cast<DWORD>(piece.length);
        buffer->wireEnd = began + std::chrono::nanoseconds(
                                      sysexpacing::wireEndNs(piece.offset + piece.length, speedPercent));
        MMRESULT result = midiOutPrepareHeader(out, &buffer->header, sizeof(MIDIHDR));
        if (result == MMSYSERR_NOERROR)
        {
            result = midiOutLongMsg(out, &buffer->header, sizeof(MIDIHDR));
            if (result != MMSYSERR_NOERROR)
                midiOutUnprepareHeader(out, &buffer->header, sizeof(MIDIHDR));
        }
        if (result != MMSYSERR_NOERROR)
        {
            if (result == MMSYSERR_NODRIVER || result == MIDIERR_NODEVICE || result == MMSYSERR_INVALHANDLE)
                deviceGone = true;
            refused = true;
            break;
        }
        inFlight.push_back(std::move(buffer));
    }

    // What was handed over before a refusal is the message's own and may finish.
    for (const auto& buffer : inFlight)
    {
        if (outcome != Wait::done)
            break;
        outcome = waitForDriver(*buffer, lastProgress);
    }
    // The pause after a message must start once its last byte is on the wire.
    if (outcome == Wait::done && !refused &&
        !waitUntil(began + std::chrono::nanoseconds(sysexpacing::wireEndNs(count, speedPercent))))
        outcome = Wait::cancelled;

    const bool allBack = reclaim(inFlight, outcome != Wait::done);
    return outcome == Wait::done && !refused && allBack;
}

bool WinmmMidiOutputPort::hasGone()
{
    if (deviceGone)
        return true;
    // A device unplugged leaves the list, or another takes its number.
    MIDIOUTCAPSW caps{};
    return deviceId >= midiOutGetNumDevs() ||
           midiOutGetDevCapsW(deviceId, &caps, sizeof(caps)) != MMSYSERR_NOERROR ||
           !name.startsWith(juce::String(caps.szPname));
}

bool WinmmMidiOutputPort::waitUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(cancelMutex);
    // wait_until may wake early; only the clock says when the time is over.
    while (!cancelled && Clock::now() < deadline)
        cancelSignal.wait_until(lock, deadline);
    return !cancelled;
}

WinmmMidiOutputPort::Wait WinmmMidiOutputPort::waitForDriver(const Buffer& buffer,
                                                             Clock::time_point& lastProgress)
{
    // No callback: the driver only sets the flag, so it is looked at often.
    for (;;)
    {
        const auto now = Clock::now();
        if (buffer.isDone())
        {
            lastProgress = now;
            return Wait::done;
        }
        // A driver slower than the plan is no stall while it keeps finishing buffers.
        if (stallLimit.count() > 0 && now >= std::max(buffer.wireEnd, lastProgress) + stallLimit)
            return Wait::stalled;
        if (!waitUntil(now + pollStep))
            return Wait::cancelled;
    }
}

bool WinmmMidiOutputPort::reclaim(std::vector<std::unique_ptr<Buffer>>& buffers, bool reset)
{
    const auto out = toHandle(handle);
    const auto held = [&buffers]
    { return std::any_of(buffers.begin(), buffers.end(), [](const auto& b) { return !b->isDone(); }); };
    const auto giveUpAt = Clock::now() + resetDeadline;
    if (reset && held())
    {
        midiOutReset(out);
        while (held() && Clock::now() < giveUpAt)
            Sleep(1);
    }
    bool allBack = true;
    for (auto& buffer : buffers)
    {
        MMRESULT result = midiOutUnprepareHeader(out, &buffer->header, sizeof(MIDIHDR));
        while (result == MIDIERR_STILLPLAYING && Clock::now() < giveUpAt)
        {
            Sleep(2);
            result = midiOutUnprepareHeader(out, &buffer->header, sizeof(MIDIHDR));
        }
        if (result == MIDIERR_STILLPLAYING)
        {
            // Still the driver's: leaked rather than freed under it.
            static_cast<void>(buffer.release());
            allBack = false;
            driverKeepsBuffers = true;
        }
    }
    buffers.clear();
    return allBack;
}

void WinmmMidiOutputPort::cancelStalledSend()
{
    const std::lock_guard<std::mutex> lock(cancelMutex);
    cancelled = true;
    cancelSignal.notify_all();
}
