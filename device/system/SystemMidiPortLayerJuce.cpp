#include "device/system/SystemMidiPortLayer.h"

#include "device/system/SystemMidiOutputPort.h"

std::unique_ptr<MidiOutputPort> SystemMidiPortLayer::openListedOutput(const juce::MidiDeviceInfo& device)
{
    // CoreMIDI (macOS) returns before the bytes are on the wire: the port
    // waits out their wire time, as the ALSA one does.
    auto output = juce::MidiOutput::openDevice(device.identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<SystemMidiOutputPort>(std::move(output));
}
