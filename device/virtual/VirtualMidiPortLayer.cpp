/*
 * Serves virtual MIDI ports from a fixed name list or from a file's lines, handing out
 * VirtualMidiOutputPort objects whose callbacks update one OutputRecord per listed line. Inputs
 * register in openInputs, and both deliverToInput and the loopback hand messages to them. All
 * shared state (listedOutputs, outputRecords, openInputs, loopedBytes) is guarded by recordMutex.
 * The recording getters resolve an index against the list taken by the last getOutputNames call,
 * or by the constructor before any such call.
 */
#include "device/virtual/VirtualMidiPortLayer.h"

#include "device/virtual/VirtualMidiOutputPort.h"

#include <algorithm>

namespace
{
// A leading '!' marks a port that is listed but cannot be opened.
bool opens(const juce::String& listedName)
{
    // Tested on the whole listed line, so a name that has an address behind it is judged by its
    // first character just the same.
    return !listedName.startsWithChar('!');
}

juce::String shownName(const juce::String& listedName)
{
    // What follows a tab is the port's address: listed, never shown.
    const auto withoutAddress = listedName.upToFirstOccurrenceOf("\t", false, false);
    // For example, "!Synth\taddr" becomes "!Synth" once the address is cut, and then "Synth" once
    // the mark is dropped.
    return opens(withoutAddress) ? withoutAddress : withoutAddress.substring(1);
}

juce::StringArray shownNames(const juce::StringArray& listedNames)
{
    juce::StringArray names;
    for (const auto& name : listedNames)
        names.add(shownName(name));
    return names;
}
} // namespace

// The list is read here so that getOutputIdentity, openOutput and the recording getters have
// indexes to resolve even before getOutputNames is first called.
VirtualMidiPortLayer::VirtualMidiPortLayer(Options layerOptions)
    : options(std::move(layerOptions)), listedOutputs(readOutputList())
{
}

juce::StringArray VirtualMidiPortLayer::readOutputList() const
{
    // With no file the fixed list is returned as given. A missing file loads as an empty string,
    // which leaves no lines.
    if (options.outputNamesFile == juce::File())
        return options.outputNames;
    juce::StringArray lines;
    lines.addLines(options.outputNamesFile.loadFileAsString());
    lines.trim();
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray VirtualMidiPortLayer::getOutputNames()
{
    // The file is read before the lock is taken, so file input never holds up senders waiting on
    // recordMutex.
    auto listed = readOutputList();
    const std::lock_guard<std::mutex> lock(recordMutex);
    listedOutputs = std::move(listed);
    return shownNames(listedOutputs);
}

juce::String VirtualMidiPortLayer::getOutputIdentity(int index)
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    // Returns the raw line, with its '!' and address kept, or an empty string when the index is
    // outside the list.
    return juce::isPositiveAndBelow(index, listedOutputs.size()) ? listedOutputs[index] : juce::String();
}

juce::StringArray VirtualMidiPortLayer::getInputNames()
{
    return shownNames(options.inputNames);
}

std::unique_ptr<MidiOutputPort> VirtualMidiPortLayer::openOutput(int index)
{
    juce::String listedName;
    OutputRecord* record = nullptr; // std::map never moves its entries
    {
        const std::lock_guard<std::mutex> lock(recordMutex);
        if (!juce::isPositiveAndBelow(index, listedOutputs.size()) || !opens(listedOutputs[index]))
            return nullptr;
        listedName = listedOutputs[index];
        // Keyed by the whole listed line, address included. A new address under the same name
        // therefore gets a fresh record, while the old line's record keeps its counts. operator[]
        // creates the record on the first open.
        record = &outputRecords[listedName];
        // openCount only ever grows; openNow falls again in onClosed when the port is deleted.
        ++record->openCount;
        ++record->openNow;
    }

    VirtualMidiOutputPort::Settings settings;
    settings.name = shownName(listedName);
    settings.captureDirectory = options.captureDirectory;
    settings.bitsPerSecond = options.bitsPerSecond;
    settings.failFrom = options.failFrom;
    settings.stallFrom = options.stallFrom;
    // Without a file, isPresent stays empty and the port counts as always present. With one, the
    // file is reread on every send and the whole line must still match, so a changed address makes
    // the old port's sends fail.
    if (options.outputNamesFile != juce::File())
        settings.isPresent = [this, listedName] { return readOutputList().contains(listedName); };
    settings.onSendBegun = [this, record]
    {
        const std::lock_guard<std::mutex> lock(recordMutex);
        ++record->sendsBegun;
    };
    settings.onSent =
        [this, record, name = settings.name](const std::uint8_t* data, int count, int speedPercent)
    {
        {
            const std::lock_guard<std::mutex> lock(recordMutex);
            record->sent.emplace_back(data, static_cast<std::size_t>(count));
        }
        // Called after the scope above has released recordMutex, because loopBack locks the same
        // std::mutex itself and a nested lock would deadlock.
        if (options.loopback)
            loopBack(name, data, count, speedPercent);
    };
    settings.onClosed = [this, record]
    {
        const std::lock_guard<std::mutex> lock(recordMutex);
        --record->openNow;
    };
    return std::make_unique<VirtualMidiOutputPort>(std::move(settings));
}

std::unique_ptr<MidiInputPort> VirtualMidiPortLayer::openInput(int index, juce::MidiInputCallback* callback)
{
    if (!juce::isPositiveAndBelow(index, options.inputNames.size()) || !opens(options.inputNames[index]))
        return nullptr;
    const std::lock_guard<std::mutex> lock(recordMutex);
    // Every input gets its own key, so the close callback removes only its own entry even when
    // several ports are open on the same index.
    const int key = ++lastInputKey;
    // The port unregisters itself under the lock deliveries hold, so closing
    // it waits for a delivery in progress.
    auto port = std::make_unique<VirtualMidiInputPort>(
        callback,
        [this, key]
        {
            const std::lock_guard<std::mutex> closingLock(recordMutex);
            openInputs.erase(std::remove_if(openInputs.begin(), openInputs.end(),
                                            [key](const OpenInput& entry) { return entry.key == key; }),
                             openInputs.end());
        });
    openInputs.push_back({index, key, port.get()});
    return port;
}

bool VirtualMidiPortLayer::deliverToInput(int index, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    bool delivered = false;
    for (const auto& entry : openInputs)
        if (entry.index == index)
            delivered = entry.port->deliver(message) || delivered;
    return delivered;
}

void VirtualMidiPortLayer::loopBack(const juce::String& outputName, const std::uint8_t* data, int count,
                                    int speedPercent)
{
    // The first input whose shown name equals the output's shown name receives the bytes. When no
    // input has that name, nothing is looped.
    const int input = shownNames(options.inputNames).indexOf(outputName);
    if (input < 0)
        return;
    // A weak cable's small buffer overflows only on a long message fed fast.
    constexpr int weakCableHolds = 32, weakCableLoses = 20;
    // Example: with loopbackCablePercent 50, a 40-byte message sent at 100% overruns and loses its
    // 20th byte (i == 19). A message of 32 bytes or fewer never overruns.
    const bool overruns = options.loopbackCablePercent > 0 && speedPercent > options.loopbackCablePercent &&
                          count > weakCableHolds;
    std::vector<std::uint8_t> bytes;
    {
        const std::lock_guard<std::mutex> lock(recordMutex);
        for (int i = 0; i < count; ++i)
        {
            // The number counts every byte offered over all outputs since the layer was made, lost
            // bytes included. A fault number therefore hits only once.
            const int number = ++loopedBytes;
            // Losing is checked first, so a byte numbered for both losing and changing is only
            // lost.
            if (number == options.loopbackLoseByte || (overruns && i + 1 == weakCableLoses))
                continue;
            bytes.push_back(number == options.loopbackChangeByte ? static_cast<std::uint8_t>(data[i] ^ 1)
                                                                 : data[i]);
            if (number == options.loopbackDoubleByte)
                bytes.push_back(data[i]);
        }
    }
    if (bytes.empty())
        return;
    // Handed on as ALSA's sequencer hands an input on: in pieces of at most 256
    // bytes, each F0 starting a piece of its own.
    constexpr std::size_t pieceBytes = 256;
    const std::lock_guard<std::mutex> lock(recordMutex);
    for (std::size_t begin = 0; begin < bytes.size();)
    {
        // end starts one past begin, so a piece that opens with F0 is never empty. Example: F0 01
        // F7 F0 02 F7 splits into two pieces of three bytes, and 300 bytes with no later F0 split
        // into pieces of 256 and 44.
        std::size_t end = begin + 1;
        while (end < bytes.size() && end - begin < pieceBytes && bytes[end] != 0xF0)
            ++end;
        for (const auto& entry : openInputs)
            if (entry.index == input)
                entry.port->deliverBytes(bytes.data() + begin, static_cast<int>(end - begin));
        begin = end;
    }
}

const VirtualMidiPortLayer::OutputRecord* VirtualMidiPortLayer::recordAt(int index) const
{
    // The caller must hold recordMutex. The result is null for an index outside the last-taken
    // list and for a line that was never opened.
    if (!juce::isPositiveAndBelow(index, listedOutputs.size()))
        return nullptr;
    const auto found = outputRecords.find(listedOutputs[index]);
    return found != outputRecords.end() ? &found->second : nullptr;
}

std::vector<juce::MemoryBlock> VirtualMidiPortLayer::getSentMessages(int index) const
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    const auto* record = recordAt(index);
    // Returns a copy, so callers may read it after the lock is released.
    return record != nullptr ? record->sent : std::vector<juce::MemoryBlock>();
}

int VirtualMidiPortLayer::getOutputOpenCount(int index) const
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    const auto* record = recordAt(index);
    return record != nullptr ? record->openCount : 0;
}

int VirtualMidiPortLayer::getSendsBegun(int index) const
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    const auto* record = recordAt(index);
    return record != nullptr ? record->sendsBegun : 0;
}

bool VirtualMidiPortLayer::isOutputOpen(int index) const
{
    const std::lock_guard<std::mutex> lock(recordMutex);
    const auto* record = recordAt(index);
    return record != nullptr && record->openNow > 0;
}
