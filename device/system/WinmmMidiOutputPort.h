#pragma once

#include "device/MidiOutputPort.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/** A Windows MIDI output driven through winmm directly. A message goes to the
    driver as a series of small buffers paced to the wire (see SysexPacing.h):
    winmm takes no buffer of 64 KB or more, and drivers lose bytes when fed far
    ahead of the wire. A buffer's memory is reused or freed only once the
    driver has marked it done. JUCE's own Windows send
    (juce_win32_Midi.cpp, Win32OutputWrapper::sendMessageNow) hands over the
    whole message and waits for it with no time limit. A send returns once the
    driver is done with the last buffer and no earlier than the message's wire
    time after it began. Windows only. */
class WinmmMidiOutputPort : public MidiOutputPort
{
public:
    /** Opens the output JUCE's own list names so (duplicates numbered as
        JUCE does); nullptr when there is none or it cannot be opened. */
    static std::unique_ptr<WinmmMidiOutputPort> open(const juce::String& juceName);
    ~WinmmMidiOutputPort() override;

    /** Returns false for an empty message, one whose buffer the driver refused
        (nothing after it is handed over), one the driver did not finish within
        the stall limit, or a cancelled one. A driver still holding buffers of a
        failed send gets midiOutReset; a send that went well never resets. */
    bool send(const std::uint8_t* data, int count) override;
    /** Ends a send at once: buffers not yet handed over are never sent. Later
        sends fail. */
    void cancelStalledSend() override;
    /** True once the driver said the device is gone, or the device has left
        the list or another has taken its number. */
    bool hasGone() override;

private:
    struct Buffer;
    enum class Wait
    {
        done,
        stalled,
        cancelled
    };

    WinmmMidiOutputPort(void* handle, unsigned int deviceId, const juce::String& name);

    /** False once cancelled; otherwise returns at deadline. */
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    /** Waits for the driver to finish buffer; stalled once it has finished
        none for the stall limit past buffer's wire end. */
    Wait waitForDriver(const Buffer& buffer, std::chrono::steady_clock::time_point& lastProgress);
    /** Takes every buffer back from the driver, resetting it first when asked
        to; true when none is left in its hands. */
    bool reclaim(std::vector<std::unique_ptr<Buffer>>& buffers, bool reset);

    void* const handle; // HMIDIOUT, kept out of this header with windows.h
    const unsigned int deviceId;
    const juce::String name;
    bool driverKeepsBuffers = false;
    std::atomic<bool> deviceGone{false};
    std::mutex cancelMutex;
    std::condition_variable cancelSignal;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE(WinmmMidiOutputPort)
};
