/*
 * Output half of SystemMidiPortLayer through JUCE alone. The output list is taken from JUCE and
 * kept; an index opens its entry by JUCE identifier, and the opened device is wrapped in a
 * SystemMidiOutputPort.
 */
#include "device/system/SystemMidiPortLayer.h"

#include "device/system/SystemMidiOutputPort.h"

struct SystemMidiPortLayer::Outputs
{
    juce::Array<juce::MidiDeviceInfo> devices;
};

SystemMidiPortLayer::SystemMidiPortLayer() : outputs(std::make_unique<Outputs>()) {}

SystemMidiPortLayer::~SystemMidiPortLayer() = default;

juce::StringArray SystemMidiPortLayer::getOutputNames()
{
    // The list is kept until the next listing, so indices given later match the names returned
    // here.
    outputs->devices = juce::MidiOutput::getAvailableDevices();
    juce::StringArray names;
    for (const auto& device : outputs->devices)
        names.add(device.name);
    return numberDuplicates(names);
}

juce::String SystemMidiPortLayer::getOutputIdentity(int index)
{
    // An index outside the last listing, or any index before the first listing, yields an empty
    // identity.
    if (!juce::isPositiveAndBelow(index, outputs->devices.size()))
        return {};
    return outputs->devices.getReference(index).identifier;
}

std::unique_ptr<MidiOutputPort> SystemMidiPortLayer::openOutput(int index)
{
    if (!juce::isPositiveAndBelow(index, outputs->devices.size()))
        return nullptr;
    // CoreMIDI (macOS) returns before the bytes are on the wire: the port
    // waits out their wire time, as the ALSA one does.
    auto output = juce::MidiOutput::openDevice(outputs->devices.getReference(index).identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<SystemMidiOutputPort>(std::move(output));
}
