#pragma once

#include "device/MidiPortLayer.h"

#include <memory>

/** The platform's own MIDI ports: outputs on the ALSA sequencer directly on
    Linux (see AlsaMidiOutputPort), through winmm directly on Windows (see
    WinmmMidiOutputPort), through JUCE elsewhere; inputs through JUCE. Each
    name list is kept as it was taken, so an index always opens the entry it
    was listed with. On a machine without a MIDI sequencer the lists are empty
    and nothing is printed. The outputs' part is one source per platform,
    chosen by CMake: SystemMidiPortLayerAlsa.cpp, SystemMidiPortLayerWinmm.cpp,
    SystemMidiPortLayerJuce.cpp. */
class SystemMidiPortLayer : public MidiPortLayer
{
public:
    SystemMidiPortLayer();
    ~SystemMidiPortLayer() override;

    juce::StringArray getOutputNames() override;
    /** The sequencer address "client:port" on Linux, JUCE's identifier elsewhere. */
    juce::String getOutputIdentity(int index) override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput(int index) override;
    std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback* callback) override;

private:
    /** The names as JUCE's own device lists give them: duplicates numbered. */
    static juce::StringArray numberDuplicates(juce::StringArray names);

    struct Outputs; // the platform's output list, as last taken
    std::unique_ptr<Outputs> outputs;
    juce::Array<juce::MidiDeviceInfo> inputDevices;
};
