/*
 * Lists the port layer's MIDI outputs and inputs in up to two selectors, opens the chosen port at
 * once, and on a 500 ms timer refreshes the output list while keeping the choice by name. The
 * output port is only swapped under sendMutex, which sendBytes holds for a whole send, so closing
 * first cancels a stalled send. Incoming bytes go from the MIDI input thread into a lock-free ring
 * that readBytes drains, each side storing only its own position.
 */
#include "device/MidiInterfaceClass.h"

namespace
{
const juce::String disconnectedText("(Disconnected)");

// One identity per output index, aligned with the names, so followOutputs can tell a same-named
// port on another device.
juce::StringArray identitiesOf(MidiPortLayer& layer, int count)
{
    juce::StringArray identities;
    for (int i = 0; i < count; ++i)
        identities.add(layer.getOutputIdentity(i));
    return identities;
}
} // namespace

MidiInterfaceClass::MidiInterfaceClass(bool withOutputSelector, bool withInputSelector, MidiPortLayer& layer)
    : portLayer(layer), hasOutput(withOutputSelector), hasInput(withInputSelector)
{
    if (hasOutput)
    {
        outputs.names = portLayer.getOutputNames();
        outputs.count = outputs.names.size();
        outputIdentities = identitiesOf(portLayer, outputs.count);
        createSelector(outputs, "Output Selector", "Select an output device:");
    }
    if (hasInput)
    {
        inputs.names = portLayer.getInputNames();
        inputs.count = inputs.names.size();
        createSelector(inputs, "Input Selector", "Select an input device:");
    }
    // Only the output list is followed; the input selector keeps the list read here.
    if (hasOutput)
        startTimer(500);
}

MidiInterfaceClass::~MidiInterfaceClass()
{
    // Stopped first so followOutputs cannot run while the members are torn down.
    stopTimer();
    for (auto* side : {&outputs, &inputs})
    {
        side->label = nullptr;
        side->selector = nullptr;
    }
    closeInput();
    closeOutput();
}

void MidiInterfaceClass::createSelector(Side& side, const juce::String& selectorName,
                                        const juce::String& caption)
{
    side.selector = std::make_unique<juce::ComboBox>(selectorName);
    addAndMakeVisible(*side.selector);
    side.label = std::make_unique<juce::Label>(juce::String(), caption);
    side.label->attachToComponent(side.selector.get(), false);

    fillSelector(*side.selector, side.names);
    // The async notification reaches comboBoxChanged later with the disconnected id, which closes
    // nothing and sends a change message.
    side.selector->setSelectedId(side.disconnectedId(), juce::sendNotificationAsync);
    side.selector->addListener(this);
}

void MidiInterfaceClass::fillSelector(juce::ComboBox& selector, const juce::StringArray& names)
{
    selector.clear(juce::dontSendNotification);
    // With 3 ports the ports take ids 1 to 3 and "(Disconnected)" takes 4, so a port's id is
    // always its index plus one.
    selector.addItem(disconnectedText, names.size() + 1);
    // A separator with nothing below it would still be drawn.
    if (!names.isEmpty())
        selector.addSeparator();
    for (int i = 0; i < names.size(); ++i)
        selector.addItem(names[i], i + 1);
}

void MidiInterfaceClass::timerCallback()
{
    // During an upload the list stays as it is; a port that goes then fails the send.
    // An open drop-down keeps its list too: a click on it is read as an id of
    // the list it shows.
    if (isEnabled() && !outputs.selector->isPopupActive())
        followOutputs();
}

void MidiInterfaceClass::followOutputs()
{
    auto names = portLayer.getOutputNames();
    auto identities = identitiesOf(portLayer, names.size());
    // A gone port forces a refresh even when the names and identities are unchanged.
    const bool openPortGone = midiOutput != nullptr && midiOutput->hasGone();
    if (names == outputs.names && identities == outputIdentities && !openPortGone)
        return;

    const int selectedId = outputs.selector->getSelectedId();
    // The disconnected id, count + 1, and 0 for no selection both give false here.
    const bool portChosen = selectedId >= 1 && selectedId <= outputs.count;
    const auto selectedName = portChosen ? outputs.names[selectedId - 1] : juce::String();
    const auto selectedIdentity = portChosen ? outputIdentities[selectedId - 1] : juce::String();
    outputs.names = std::move(names);
    outputIdentities = std::move(identities);
    outputs.count = outputs.names.size();
    fillSelector(*outputs.selector, outputs.names);

    // Example: with list [A, B] and B chosen (id 2), a new list [B] gives index 0, so id 1 is
    // shown.
    int index = portChosen ? outputs.names.indexOf(selectedName) : -1;
    if (index >= 0 && (outputIdentities[index] != selectedIdentity || openPortGone))
    {
        // The same name on another device: the open port leads nowhere now.
        openOutput(index + 1);
        // openOutput leaves midiOutput null when the layer cannot open the port, which turns the
        // selection into "(Disconnected)".
        if (midiOutput == nullptr)
            index = -1;
    }
    // Without notification, so comboBoxChanged does not reopen the port; the one change message
    // below reports the whole update.
    outputs.selector->setSelectedId(index >= 0 ? index + 1 : outputs.disconnectedId(),
                                    juce::dontSendNotification);
    if (index < 0)
        closeOutput();
    sendChangeMessage();
}

void MidiInterfaceClass::resized()
{
    const int width = getWidth();
    if (outputs.selector != nullptr)
        outputs.selector->setBounds(0, 20, width, 30);
    if (inputs.selector != nullptr)
        inputs.selector->setBounds(0, outputs.selector != nullptr ? 70 : 20, width, 30);
}

std::int32_t MidiInterfaceClass::getPreferredHeight()
{
    return hasOutput && hasInput ? 100 : 50;
}

bool MidiInterfaceClass::isConnected()
{
    if (hasOutput && hasInput)
        return midiOutput != nullptr && midiInput != nullptr;
    if (hasOutput)
        return midiOutput != nullptr;
    if (hasInput)
        return midiInput != nullptr;
    return false;
}

void MidiInterfaceClass::open(const Side& side, int id)
{
    if (&side == &outputs)
        openOutput(id);
    else
        openInput(id);
}

void MidiInterfaceClass::close(const Side& side)
{
    if (&side == &outputs)
        closeOutput();
    else
        closeInput();
}

void MidiInterfaceClass::openOutput(int id)
{
    // Closing first means an out-of-range id leaves the output closed.
    closeOutput();
    if (id < 1 || id > outputs.count)
        return;
    // The port is configured before it is published under the lock, so a send never sees it
    // unconfigured; opening happens outside the lock.
    auto opened = portLayer.openOutput(id - 1);
    if (opened != nullptr)
    {
        opened->setStallLimit(stallLimit);
        opened->setSpeedPercent(speedPercent);
    }
    const std::lock_guard<std::mutex> lock(sendMutex);
    midiOutput = std::move(opened);
}

void MidiInterfaceClass::closeOutput()
{
    if (midiOutput == nullptr)
        return;
    // A stalled send would otherwise hold the lock for ever.
    midiOutput->cancelStalledSend();
    const std::lock_guard<std::mutex> lock(sendMutex);
    midiOutput = nullptr;
}

void MidiInterfaceClass::openInput(int id)
{
    closeInput();
    if (id < 1 || id > inputs.count)
        return;
    // Passing this makes the port deliver to handleIncomingMidiMessage on the MIDI input thread.
    midiInput = portLayer.openInput(id - 1, this);
    if (midiInput != nullptr)
    {
        midiInput->start();
        // readBytes returns 0 until this is set.
        inputOpen = true;
    }
}

void MidiInterfaceClass::closeInput()
{
    if (midiInput == nullptr)
        return;
    // Cleared before stopping so readBytes stops reading the ring first.
    inputOpen = false;
    midiInput->stop();
    midiInput = nullptr;
}

void MidiInterfaceClass::closePorts()
{
    closeInput();
    closeOutput();
}

void MidiInterfaceClass::setStallLimit(std::chrono::milliseconds limit)
{
    stallLimit = limit;
}

void MidiInterfaceClass::setSpeedPercent(int percent)
{
    speedPercent = percent;
}

void MidiInterfaceClass::comboBoxChanged(juce::ComboBox* box)
{
    if (box == nullptr || (box != outputs.selector.get() && box != inputs.selector.get()))
        return;
    auto& side = box == outputs.selector.get() ? outputs : inputs;
    const int id = box->getSelectedId();
    // Id 0, which no entry has, also lands here: open closes the port and opens nothing.
    if (id <= side.count)
    {
        open(side, id);
        sendChangeMessage();
    }
    else if (id == side.disconnectedId())
    {
        close(side);
        sendChangeMessage();
    }
}

void MidiInterfaceClass::selectById(Side& side, std::int32_t id)
{
    // JUCE would blank the selector for an id it does not hold.
    if (id >= 1 && id <= side.disconnectedId())
        side.selector->setSelectedId(id, juce::sendNotificationAsync);
    sendChangeMessage();
    open(side, id);
}

void MidiInterfaceClass::selectOutputById(std::int32_t id)
{
    if (hasOutput)
        selectById(outputs, id);
}

void MidiInterfaceClass::selectInputById(std::int32_t id)
{
    if (hasInput)
        selectById(inputs, id);
}

std::int32_t MidiInterfaceClass::sendBytes(const std::uint8_t* data, std::int32_t count)
{
    if (data == nullptr || count <= 0)
        return 0;
    // Held for the whole send, so closeOutput and openOutput cannot replace the port mid-message.
    const std::lock_guard<std::mutex> lock(sendMutex);
    if (midiOutput == nullptr || !midiOutput->send(data, count))
        return sendFailed;
    return 0;
}

void MidiInterfaceClass::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    // Relaxed is enough: only this thread stores the write position.
    auto writePos = receiveWritePos.load(std::memory_order_relaxed);
    for (int i = 0; i < size; ++i)
    {
        receiveBuffer[static_cast<std::size_t>(writePos)].store(bytes[i], std::memory_order_relaxed);
        // Wraps at 256: position 255 is followed by 0.
        writePos = (writePos + 1) % receiveBufferSize;
        // Published byte by byte, so a reader never sees a position ahead of its byte.
        receiveWritePos.store(writePos, std::memory_order_release);
    }
}

std::int32_t MidiInterfaceClass::readBytes(std::uint8_t* destination, std::uint32_t maxCount)
{
    if (!inputOpen || destination == nullptr)
        return 0;
    auto readPos = receiveReadPos.load(std::memory_order_relaxed);
    std::uint32_t copied = 0;
    while (copied < maxCount)
    {
        // The acquire load pairs with the writer's release store, so the byte at readPos is
        // already visible.
        if (readPos == receiveWritePos.load(std::memory_order_acquire))
            break;
        destination[copied++] =
            receiveBuffer[static_cast<std::size_t>(readPos)].load(std::memory_order_relaxed);
        readPos = (readPos + 1) % receiveBufferSize;
    }
    // Stored only by the reader, with a release store.
    receiveReadPos.store(readPos, std::memory_order_release);
    return static_cast<std::int32_t>(copied);
}
