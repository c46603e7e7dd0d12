/*
 * Linux output half of SystemMidiPortLayer. It lists ALSA sequencer destinations through a listing
 * client kept open between listings, names them, and opens one by index as an AlsaMidiOutputPort.
 * ALSA's error printing is silenced once per process, before any listing.
 */
#include "device/system/SystemMidiPortLayer.h"

#include "device/system/AlsaMidiOutputPort.h"

#include <alsa/asoundlib.h>

#include <vector>

namespace
{
// Without a sequencer ALSA would print its open failure on every listing; the
// user should simply see no ports.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
} // namespace

struct SystemMidiPortLayer::Outputs
{
    // Opened lazily by getOutputNames and closed in the destructor; it stays null while no
    // sequencer can be opened, so each listing tries again.
    _snd_seq* listingClient = nullptr;
    std::vector<AlsaMidiOutputPort::Destination> devices;
};

SystemMidiPortLayer::SystemMidiPortLayer() : outputs(std::make_unique<Outputs>())
{
    // A function-local static runs the lambda once per process, however many layers are built.
    static const bool installed = []
    {
        snd_lib_error_set_handler(ignoreAlsaError);
        return true;
    }();
    juce::ignoreUnused(installed);
}

SystemMidiPortLayer::~SystemMidiPortLayer()
{
    AlsaMidiOutputPort::closeListingClient(outputs->listingClient);
}

juce::StringArray SystemMidiPortLayer::getOutputNames()
{
    // A sequencer loaded after the start is found at the next look.
    if (outputs->listingClient == nullptr)
        outputs->listingClient = AlsaMidiOutputPort::openListingClient();
    // Replacing devices here lets getOutputIdentity and openOutput index the list exactly as it
    // was named.
    outputs->devices = AlsaMidiOutputPort::listDestinations(outputs->listingClient);
    juce::StringArray names;
    for (const auto& device : outputs->devices)
        names.add(device.name);
    return numberDuplicates(names);
}

juce::String SystemMidiPortLayer::getOutputIdentity(int index)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(outputs->devices.size())))
        return {};
    const auto& device = outputs->devices[static_cast<std::size_t>(index)];
    return juce::String(device.client) + ":" + juce::String(device.port);
}

std::unique_ptr<MidiOutputPort> SystemMidiPortLayer::openOutput(int index)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(outputs->devices.size())))
        return nullptr;
    return AlsaMidiOutputPort::open(outputs->devices[static_cast<std::size_t>(index)]);
}
