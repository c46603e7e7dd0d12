#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e
{
/** The real Davirodir executable, started in a process of its own with the
    environment given (on top of this process's, whose DISPLAY it uses). */
class AppProcess
{
public:
    AppProcess(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment);
    /** As above, with standard output and error written to these files. */
    AppProcess(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const juce::File& standardOutput,
               const juce::File& standardError);
    ~AppProcess(); ///< kills the process if it still runs

    bool started() const noexcept { return pid > 0; }
    int getPid() const noexcept { return pid; }

    /** Waits up to timeoutMs for the process to end. Returns whether it ended. */
    bool waitForExit(int timeoutMs);
    bool isRunning();
    /** Exit status once ended: the code, or 128 + signal when killed by one. */
    int exitStatus() const noexcept { return status; }
    void kill();

private:
    void start(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const juce::File* standardOutput,
               const juce::File* standardError);

    int pid = -1;
    int status = -1;
    bool ended = false;
};

/** Polls condition until it holds or timeoutMs has passed; returns whether it held. */
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

/** Whether a Davirodir holds the machine's sender lock: while one does,
    another that would send ends at once with status 5. */
bool senderLockHeld();

/** Path of the executable under test. */
std::string appPath();

/** Runs a shell command line; returns its standard output. */
juce::String runCommand(const juce::String& commandLine, int* exitCode = nullptr);

/** The X window ids of the visible windows of process pid (xdotool). */
juce::StringArray visibleWindowsOf(int pid);

/** One line of a virtual port's capture log. */
struct CapturedSend
{
    double startMs, endMs;
    int bytes;
};
std::vector<CapturedSend> readCaptureLog(const juce::File& log);

/** Splits captured bytes into messages at F7. */
std::vector<std::vector<juce::uint8>> splitMessages(const juce::MemoryBlock& bytes);
} // namespace e2e
