#include "app/BeforeAnyWindow.h"
#include "app/CommandLine.h"
#include "app/ExitPolicy.h"
#include "app/InputTrace.h"
#include "app/MainWindow.h"
#include "app/ModalAlertSink.h"
#include "app/SenderLock.h"
#include "app/WindowsConsole.h"
#include "app/WineRepaintPump.h"
#include "app/XEventQueueWake.h"
#include "device/MidiPortLayer.h"
#include "upload/RealUploadClock.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Set before JUCE starts, for an automatic update whose command line was
// decided there: the window reads this instead of the arguments.
juce::String decidedCommandLine;

// Held until the process ends, by every run that may send.
std::unique_ptr<SenderLock> senderLock;

/** Takes the machine's sender lock for a run that may send (the window, an
    automatic update, an interface check); false, with the line on stderr,
    when another Davirodir holds it. The switches that only answer need none. */
bool lockForSending(const std::vector<std::string>& argumentsAfterProgram)
{
    const auto which = firstArgumentSwitch(argumentsAfterProgram);
    if (which != FirstArgumentSwitch::none && which != FirstArgumentSwitch::checkInterface)
        return true;
    senderLock = SenderLock::tryAcquire();
    if (senderLock != nullptr)
        return true;
    std::cerr << anotherInstanceMessage() << std::flush;
    return false;
}
} // namespace

class Application : public juce::JUCEApplication
{
public:
    void initialise(const juce::String&) override
    {
        setApplicationReturnValue(exitstatus::completed);
        // The user asks for virtual ports through the environment, read here only.
        ports = MidiPortLayer::createFromEnvironment();
        // Where the rig's synthetic clicks went, for a case whose click did nothing.
        if (const auto trace = juce::SystemStats::getEnvironmentVariable("DAVIRODIR_TRACE_INPUT", {});
            trace.isNotEmpty())
            inputTrace =
                std::make_unique<InputTrace>(juce::File::getCurrentWorkingDirectory().getChildFile(trace));
        // JUCE quotes arguments that hold blanks; the path must arrive as typed.
        const auto commandLine = decidedCommandLine.isNotEmpty()
                                     ? decidedCommandLine
                                     : joinArguments(getCommandLineParameterArray());
        mainWindow = std::make_unique<MainWindow>(
            commandLine, Services{*ports, clock, alerts, quitApplication, std::cout, std::cerr});
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        inputTrace = nullptr;
    }

    const juce::String getApplicationName() override { return "Davirodir by Zevarir"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    // One sender at a time is the sender lock's to ensure (taken in main):
    // JUCE's own lock is a file in the temporary folder that another user's
    // start cannot open and takes as free.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

private:
    // The window goes first: it uses the ports, the clock and the alerts.
    std::unique_ptr<MidiPortLayer> ports;
    RealUploadClock clock;
    ModalAlertSink alerts;
    WineRepaintPump repaintPump;
    XEventQueueWake xEventQueueWake;
    std::unique_ptr<InputTrace> inputTrace;
    std::unique_ptr<MainWindow> mainWindow;
};

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}
} // namespace

#if JUCE_WINDOWS
// A Windows GUI build starts here; JUCE reads the UTF-16 command line itself.
extern "C" int __stdcall WinMain(struct HINSTANCE__*, struct HINSTANCE__*, char*, int);
extern "C" int __stdcall WinMain(struct HINSTANCE__*, struct HINSTANCE__*, char*, int)
{
    // Before anything is printed, the --autoupdate progress lines included.
    windowsconsole::reachCaller();
    if (!lockForSending(windowsconsole::argumentsAfterProgram()))
        return exitstatus::anotherInstance;
    if (const auto status = answerBeforeAnyWindow(
            windowsconsole::argumentsAfterProgram(), JUCE_APPLICATION_VERSION_STRING,
            MidiPortLayer::createFromEnvironment, std::cout, std::cerr, decidedCommandLine))
        return *status;

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main();
}
#else
int main(int argc, char* argv[])
{
    // JUCE reads the arguments as UTF-8 and would run past the end of one
    // that is not; they are made valid before it sees them.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(toValidUtf8(argv[i]));
    std::vector<const char*> validArgv;
    for (const auto& argument : arguments)
        validArgv.push_back(argument.c_str());
    validArgv.push_back(nullptr);

    if (!lockForSending({arguments.begin() + (argc > 0 ? 1 : 0), arguments.end()}))
        return exitstatus::anotherInstance;
    // Before JUCE starts: these need no display, and without one JUCE crashes.
    if (const auto status = answerBeforeAnyWindow(
            {arguments.begin() + (argc > 0 ? 1 : 0), arguments.end()}, JUCE_APPLICATION_VERSION_STRING,
            MidiPortLayer::createFromEnvironment, std::cout, std::cerr, decidedCommandLine))
        return *status;

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, validArgv.data());
}
#endif
