/*
 * The updater's panel: the output chooser, the update button, the progress bar with its caption,
 * and help. The constructor builds the MIDI interface, the firmware image and the upload protocol,
 * reads the command line, and for an automatic update presses the button itself. The protocol
 * sends on its own thread. It reports progress through change broadcasts, handled in
 * changeListenerCallback, and for automatic runs through Reports callbacks that feed the progress
 * lines and quit. The protocol is given the interface and the image, so it is remade whenever the
 * image changes and is stopped before either is destroyed.
 */
#include "app/ContentComp.h"

#include "app/AlertSink.h"
#include "app/CommandLine.h"
#include "app/ExitPolicy.h"
#include "app/ImageTexts.h"
#include "app/PanelLayout.h"
#include "app/ProgressLines.h"
#include "device/MidiInterfaceClass.h"
#include "device/MidiWire.h"
#include "upload/AutoUpdate.h"
#include "upload/BasicSysexProtocolClass.h"
#include "upload/SysexFraming.h"

#include "windows/ZodeduriHelpWindowClass.h"

namespace
{
// changeListenerCallback appends the protocol's status text to this caption.
const juce::String progressCaption = "Update progress:";
// A driving program must never wait for ever on a device that takes no data;
// in a window the user decides, by closing it.
constexpr auto automaticStallLimit = std::chrono::seconds(30);
} // namespace

ContentComp::ContentComp(juce::Component* mainWindow, const juce::String& commandLine,
                         const Services& servicesToUse)
    : services(servicesToUse)
{
    juce::ignoreUnused(mainWindow);
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    helpWindow = std::make_unique<ZodeduriHelpWindowClass>();
    auto midiInterface = std::make_unique<MidiInterfaceClass>(
        MidiInterfaceClass::withOutput, MidiInterfaceClass::withoutInput, services.ports);
    // A reference to the concrete object is kept before ownership moves, for the port calls below
    // that go to it directly.
    auto& ports = *midiInterface;
    interface = std::move(midiInterface);
    firmware = std::make_unique<FirmwareImage>();
    firmware->setName("Zodeduri");
    createProtocol();

    const auto options = interpretCommandLine(commandLine);
    // Set before loadFirmwareFile, which uses it to choose between showing an alert and recording
    // the problem for stderr.
    autoUpdate = options.autoUpdate;
    ports.setSpeedPercent(options.speedPercent);
    const bool loadedFromFile = options.fileGiven && loadFirmwareFile(options.filePath);
    if (options.autoUpdate)
    {
        // Only automatic runs get the stall limit; in a window the user ends a stalled send by
        // closing it.
        ports.setStallLimit(automaticStallLimit);
        // Taken after any --file was loaded, so the progress lines give the size and message count
        // of the image that will actually go out.
        const auto size = static_cast<std::uint32_t>(firmware->getSize());
        progressLines = std::make_unique<ProgressLines>(
            services.progressLines, size, countMessages(firmware->getData(), static_cast<std::size_t>(size)),
            midiwire::bitsPerSecond, options.speedPercent);
    }

    addAndMakeVisible(*interface);
    protocol->addChangeListener(this);
    interface->addChangeListener(this);

    versionLabel =
        std::make_unique<juce::Label>(juce::String(), composeVersionText(*firmware, loadedFromFile));
    addAndMakeVisible(*versionLabel);
    step1Label = std::make_unique<juce::Label>(juce::String(), "STEP1");
    addAndMakeVisible(*step1Label);
    step2Label = std::make_unique<juce::Label>(juce::String(), "STEP2");
    addAndMakeVisible(*step2Label);

    updateButton = std::make_unique<juce::TextButton>("update", "click here to update the product");
    addAndMakeVisible(*updateButton);
    updateButton->addListener(this);
    updateButton->setConnectedEdges(juce::Button::ConnectedOnLeft);
    // At start the button is coloured and enabled by whether the chosen output is open.
    showConnectionLook(interface->isConnected());

    progress = 0.0;
    progressBar = std::make_unique<UploadProgressBar>(progress);
    addAndMakeVisible(*progressBar);
    progressLabel = std::make_unique<juce::Label>(juce::String(), progressCaption);
    progressLabel->attachToComponent(progressBar.get(), false);

    helpButton = std::make_unique<juce::TextButton>("Help", "click here to get help");
    addAndMakeVisible(*helpButton);
    helpButton->addListener(this);

    if (options.autoUpdate)
    {
        // A named file that did not load ends the run with status 6 before any port is chosen.
        if (automaticFileProblem.isNotEmpty())
        {
            // The built-in image never goes out in place of a file that was named.
            services.errors << "Davirodir: " << automaticFileProblem << ". Nothing was sent.\n" << std::flush;
            services.quit(exitstatus::commandLineUnusable);
            return;
        }
        // Both ids are at least 1, as interpretCommandLine guarantees.
        interface->selectInputById(options.nInputid);
        interface->selectOutputById(options.nOutputid);
        // With the output open, the update starts exactly as if the button were pressed. Otherwise
        // the run ends with status 3 and the output number in the reason.
        if (interface->isConnected())
            buttonClicked(updateButton.get());
        else
            quitWith(exitstatus::sendFailed, "output " + juce::String(options.nOutputid) +
                                                 " did not open (busy, broken or gone). Nothing was sent");
    }
}

ContentComp::~ContentComp()
{
    // The upload thread sends through the interface and reads the image: it
    // ends before either goes.
    stopUpload(-1);
    // Unhooked before the broadcasters are destroyed, so no notice reaches a half-destroyed panel.
    protocol->removeChangeListener(this);
    interface->removeChangeListener(this);

    progressLabel = nullptr;
    progressBar = nullptr;
    helpButton = nullptr;
    updateButton = nullptr;
    step2Label = nullptr;
    step1Label = nullptr;
    versionLabel = nullptr;
    interface = nullptr;

    protocol = nullptr;
    firmware = nullptr;
    helpWindow = nullptr;

    // Nothing may draw through the look and feel once it is gone.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// Returns at once with true when no upload runs. Closing the ports lets a send blocked on the
// output return, so the thread can see the exit signal. The result tells whether the thread ended
// within the time limit.
bool ContentComp::stopUpload(int timeoutMs)
{
    if (!protocol->isThreadRunning())
        return true;
    protocol->signalThreadShouldExit();
    interface->closePorts();
    return protocol->waitForThreadToExit(timeoutMs);
}

// A run is over at a full bar or when it ended on a damaged image or a failed send. quitAfterClose
// treats anything else as the window closed early.
bool ContentComp::uploadFinished() const
{
    return protocol->getUploadProgress() == 1.0 || protocol->lastRunFoundDamagedImage() ||
           protocol->lastRunFailedToSend();
}

// For example, progress 0.4 with no outcome yet counts as sending; 0.4 after a failed send does
// not.
bool ContentComp::isSending() const
{
    // A run that has ended, on a failed send among others, is over whatever
    // fraction the bar was left at.
    return progress != 0.0 && progress != 1.0 &&
           protocol->getLastOutcome() == BasicSysexProtocolClass::Outcome::none;
}

void ContentComp::quitAfterClose()
{
    quitWith(exitStatusFor(autoUpdate, protocol->getLastOutcome(), !uploadFinished()));
}

void ContentComp::quitWith(int exitStatus, const juce::String& why)
{
    // Only automatic runs explain themselves on stderr, and only when the run did not complete. An
    // empty reason is filled in from the status.
    if (autoUpdate && exitStatus != exitstatus::completed)
        services.errors << "Davirodir: " << (why.isNotEmpty() ? why : whyUnsent(exitStatus)) << ".\n"
                        << std::flush;
    // Progress lines exist only for automatic runs, so a window run ends without any.
    if (progressLines != nullptr)
        progressLines->ended(exitStatusWord(exitStatus), exitStatus);
    services.quit(exitStatus);
}

juce::String ContentComp::whyUnsent(int exitStatus) const
{
    switch (exitStatus)
    {
    case exitstatus::damagedImage:
    {
        // The framing fault found in the image, when there is one, is named in the reason.
        const auto fault =
            findFramingFault(firmware->getData(), static_cast<std::size_t>(firmware->getSize()));
        return "the firmware image is damaged" +
               (fault ? ": " + juce::String(describeFramingFault(*fault)) : juce::String()) +
               ". Nothing was sent";
    }
    case exitstatus::unfinished:
        return "the window was closed before the whole image was sent. Nothing was sent after that";
    case exitstatus::sendFailed:
        return "a message did not go out whole (the MIDI output went away, refused it, or took nothing "
               "for 30 s). Nothing was sent after it";
    default:
        return "the update ended with status " + juce::String(exitStatus);
    }
}

bool ContentComp::loadFirmwareFile(const juce::String& path)
{
    auto image = std::make_unique<FirmwareImage>(path);
    // Nobody is at the window of an automatic update to click an alert away.
    if (const auto& problem = image->getProblem())
    {
        // Nobody is at the window of an automatic run to click an alert away, so the problem is
        // kept for stderr instead.
        if (autoUpdate)
            automaticFileProblem = problem->title;
        else
            services.alerts.showMessageBox(juce::MessageBoxIconType::NoIcon, problem->title,
                                           problem->message);
    }
    if (image->getData() == nullptr)
    {
        // An image with no data and no reported problem still gets a reason. An automatic run
        // never falls back to the built-in image without one.
        if (autoUpdate && automaticFileProblem.isEmpty())
            automaticFileProblem = "File " + path + " is empty";
        return false;
    }

    // The old protocol points at the old image, so it goes first, and a new one is made for the
    // new image.
    protocol = nullptr;
    firmware = std::move(image);
    createProtocol();
    return true;
}

void ContentComp::createProtocol()
{
    // The reports come on the upload thread; the quit they ask for is posted.
    BasicSysexProtocolClass::Reports reports;
    // Ends an automatic run with the status for this outcome. Closing early is not possible here,
    // so false is passed.
    reports.automaticEnd = [this](BasicSysexProtocolClass::Outcome outcome)
    { quitWith(exitStatusFor(true, outcome, false)); };
    reports.sendingStarts = [this]
    {
        if (progressLines != nullptr)
            progressLines->started();
    };
    reports.messageSent = [this](std::uint32_t bytesSent, int messagesSent)
    {
        if (progressLines != nullptr)
            progressLines->messageSent(bytesSent, messagesSent);
    };
    // The protocol is given the current interface and image: replacing either means calling this
    // again.
    protocol = std::make_unique<BasicSysexProtocolClass>(interface.get(), firmware.get(), services.clock,
                                                         std::move(reports));
}

void ContentComp::resized()
{
    // The layout depends on the width and on the height the interface asks for.
    const auto layout = computePanelLayout(getWidth(), interface->getPreferredHeight());
    versionLabel->setBounds(layout.versionLabel);
    helpButton->setBounds(layout.helpButton);
    step1Label->setBounds(layout.step1Label);
    interface->setBounds(layout.interface);
    step2Label->setBounds(layout.step2Label);
    updateButton->setBounds(layout.updateButton);
    progressBar->setBounds(layout.progressBar);
    // The help window is re-centred on every resize, whether or not it is shown.
    helpWindow->centreWithSize(ZodeduriHelpWindowClass::width, ZodeduriHelpWindowClass::height);
}

void ContentComp::showConnectionLook(bool connected)
{
    // The button is almost white, tinted green when connected and red when not, and can be pressed
    // only when connected.
    const auto colour = (connected ? juce::Colours::green : juce::Colours::red).brighter(0.99f);
    updateButton->setColour(juce::TextButton::buttonColourId, colour);
    updateButton->setColour(juce::TextButton::buttonOnColourId, colour);
    updateButton->setEnabled(connected);
}

void ContentComp::buttonClicked(juce::Button* button)
{
    if (button == updateButton.get())
    {
        if (interface->isConnected())
        {
            // The bar is emptied before the start, so a second run does not begin from the last
            // one's full bar.
            progress = 0.0;
            progressBar->refresh();
            protocol->startUpload();
            // Stays off until changeListenerCallback sees a full bar or a failed run.
            updateButton->setEnabled(false);
        }
        else
        {
            services.alerts.showMessageBox(juce::MessageBoxIconType::WarningIcon, "",
                                           "Please select an output device:");
        }
    }
    else if (button == helpButton.get())
    {
        // The help button toggles the help window.
        helpWindow->setVisible(!helpWindow->isVisible());
        helpWindow->centreWithSize(ZodeduriHelpWindowClass::width, ZodeduriHelpWindowClass::height);
    }
}

void ContentComp::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == interface.get())
    {
        const bool sending = isSending();
        interface->setEnabled(!(sending && interface->isEnabled()));
        showConnectionLook(interface->isConnected());
        // Mid-upload a port change alters the look only: a second press waits
        // for the full bar.
        if (sending)
            updateButton->setEnabled(false);
    }
    else if (source == protocol.get())
    {
        // Read on the message thread from the protocol. isSending and the bar both use this copy.
        progress = protocol->getProgress();
        progressBar->refresh();
        // A full bar gives both controls back for another run.
        if (progress == 1.0)
        {
            updateButton->setEnabled(true);
            interface->setEnabled(true);
        }
        if (protocol->lastRunFoundDamagedImage() || protocol->lastRunFailedToSend())
        {
            // The run is over: the controls come back as they were before the press.
            interface->setEnabled(true);
            showConnectionLook(interface->isConnected());
        }
        const auto caption = progressCaption + " " + protocol->getStatusText();
        // The caption is set only when it changed, which saves a repaint on notices that only move
        // the bar.
        if (progressLabel->getText() != caption)
            progressLabel->setText(caption, juce::dontSendNotification);
    }
    else
    {
        // Notices from any other broadcaster repaint the whole panel.
        repaint();
    }
    // The controls changed above repaint themselves; a whole-panel repaint on
    // every notice would hold up the upload thread's next lock of the message
    // thread.
}
