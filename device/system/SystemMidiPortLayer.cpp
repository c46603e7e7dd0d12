/*
 * Lists the MIDI inputs through JUCE and opens one by its place in the last listing;
 * numberDuplicates numbers repeated names in both the input and the output lists.
 */
#include "device/system/SystemMidiPortLayer.h"

#include "device/system/SystemMidiInputPort.h"

// The outputs' part is in the platform's own source (see the header).

juce::StringArray SystemMidiPortLayer::numberDuplicates(juce::StringArray names)
{
    names.appendNumbersToDuplicates(true, true);
    return names;
}

juce::StringArray SystemMidiPortLayer::getInputNames()
{
    inputDevices = juce::MidiInput::getAvailableDevices();
    juce::StringArray names;
    for (const auto& device : inputDevices)
        names.add(device.name);
    return numberDuplicates(names);
}

std::unique_ptr<MidiInputPort> SystemMidiPortLayer::openInput(int index, juce::MidiInputCallback* callback)
{
    if (!juce::isPositiveAndBelow(index, inputDevices.size()))
        return nullptr;
    // The stored identifier is used, so the index names the entry as it was listed; a failed open
    // yields nullptr.
    auto input = juce::MidiInput::openDevice(inputDevices.getReference(index).identifier, callback);
    if (input == nullptr)
        return nullptr;
    return std::make_unique<SystemMidiInputPort>(std::move(input));
}
