/*
 * Output list for the platforms other than Linux. JUCE's output devices are kept as listed and
 * their names are numbered; an index hands the stored entry to openListedOutput.
 */
#include "device/system/SystemMidiPortLayer.h"

// The outputs as JUCE lists them, for every platform but Linux; each opens an
// entry its own way (SystemMidiPortLayerWinmm.cpp, SystemMidiPortLayerJuce.cpp).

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
    // A negative or too-large index, or any index before the first getOutputNames, returns nullptr
    // without opening anything.
    if (!juce::isPositiveAndBelow(index, outputs->devices.size()))
        return nullptr;
    return openListedOutput(outputs->devices.getReference(index));
}
