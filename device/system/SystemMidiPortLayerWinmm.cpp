#include "device/system/SystemMidiPortLayer.h"

#include "device/system/WinmmMidiOutputPort.h"

std::unique_ptr<MidiOutputPort> SystemMidiPortLayer::openListedOutput(const juce::MidiDeviceInfo& device)
{
    // JUCE's winmm send hands the driver the whole message and waits for it
    // with no time limit (juce_win32_Midi.cpp); our own port paces it in small
    // buffers and can be cancelled.
    return WinmmMidiOutputPort::open(device.name);
}
