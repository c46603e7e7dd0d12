#include "device/system/SystemMidiPortLayer.h"

#include "device/system/WinmmMidiOutputPort.h"

struct SystemMidiPortLayer::Outputs
{
    juce::Array<juce::MidiDeviceInfo> devices;
};

SystemMidiPortLayer::SystemMidiPortLayer() : outputs(std::make_unique<Outputs>()) {}

SystemMidiPortLayer::~SystemMidiPortLayer() = default;

juce::StringArray SystemMidiPortLayer::getOutputNames()
{
    outputs->devices = juce::MidiOutput::getAvailableDevices();
    juce::StringArray names;
    for (const auto& device : outputs->devices)
        names.add(device.name);
    return numberDuplicates(names);
}

juce::String SystemMidiPortLayer::getOutputIdentity(int index)
{
    if (!juce::isPositiveAndBelow(index, outputs->devices.size()))
        return {};
    return outputs->devices.getReference(index).identifier;
}

std::unique_ptr<MidiOutputPort> SystemMidiPortLayer::openOutput(int index)
{
    if (!juce::isPositiveAndBelow(index, outputs->devices.size()))
        return nullptr;
    // JUCE's winmm send hands the driver the whole message and waits for it
    // with no time limit (juce_win32_Midi.cpp); our own port paces it in small
    // buffers and can be cancelled.
    return WinmmMidiOutputPort::open(outputs->devices.getReference(index).name);
}
