/*
 * Starts the executable under test with posix_spawn, with this process's environment plus the
 * given overrides, and reaps it with non-blocking waitpid, so that isRunning, waitForExit and kill
 * share the pid, ended and status fields. Free helpers poll a condition, run shell commands, list
 * visible windows with xdotool, parse tab-separated capture logs and cut captured bytes into
 * messages at F7.
 */
#include "e2e/AppProcess.h"

#include "app/SenderLock.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

extern char** environ;

namespace e2e
{
AppProcess::AppProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment)
{
    start(arguments, environment, nullptr, nullptr);
}

AppProcess::AppProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment,
                       const juce::File& standardOutput, const juce::File& standardError)
{
    start(arguments, environment, &standardOutput, &standardError);
}

void AppProcess::start(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment,
                       const juce::File* standardOutput, const juce::File* standardError)
{
    // A map keyed by name lets the overrides applied afterwards replace inherited values;
    // inherited entries without '=' are dropped.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : environment)
        env[key] = value;

    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    // These pointers point into envStrings, which must not change until posix_spawn has returned.
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // The app path is both argv[0] and the path spawned; posix_spawn does not search PATH.
    std::vector<std::string> argStrings{appPath()};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are reopened onto these files, truncated, with mode 0600;
    // a null file leaves the inherited descriptor in place.
    for (const auto& [fd, file] : {std::pair<int, const juce::File*>{1, standardOutput}, {2, standardError}})
        if (file != nullptr)
            posix_spawn_file_actions_addopen(&actions, fd, file->getFullPathName().toRawUTF8(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // On failure pid stays -1, so started() is false, isRunning() is false and kill() does
    // nothing.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid = child;
    posix_spawn_file_actions_destroy(&actions);
}

AppProcess::~AppProcess()
{
    kill();
}

bool AppProcess::waitForExit(int timeoutMs)
{
    return waitUntil([this] { return !isRunning(); }, timeoutMs);
}

bool AppProcess::isRunning()
{
    // A reaped pid cannot be waited for again, so ended caches the first non-zero waitpid result
    // and status keeps its decoding.
    if (pid <= 0 || ended)
        return false;
    int raw = 0;
    const auto r = waitpid(pid, &raw, WNOHANG);
    if (r == 0)
        return true;
    ended = true;
    // Examples: exit(5) gives 5, a SIGKILL (signal 9) gives 128 + 9 = 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    return false;
}

void AppProcess::kill()
{
    if (isRunning())
    {
        ::kill(pid, SIGKILL);
        // Waiting lets isRunning reap the killed child and record its status.
        waitForExit(5000);
    }
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested once more after the deadline, so a success in the last 20 ms sleep
    // still counts.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::Thread::sleep(20);
    }
    return true;
}

bool senderLockHeld()
{
    // A null result from tryAcquire is read as another process holding the lock.
    return SenderLock::tryAcquire() == nullptr;
}

std::string appPath()
{
    return DAVIRODIR_APP_PATH;
}

juce::String runCommand(const juce::String& commandLine, int* exitCode)
{
    juce::String output;
    if (auto* pipe = popen(commandLine.toRawUTF8(), "r"))
    {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output += juce::String::fromUTF8(buffer, static_cast<int>(n));
        const auto raw = pclose(pipe);
        if (exitCode != nullptr)
            *exitCode = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return output;
}

juce::StringArray visibleWindowsOf(int pid)
{
    juce::StringArray ids;
    ids.addTokens(runCommand("xdotool search --onlyvisible --pid " + juce::String(pid) + " 2>/dev/null"),
                  "\n", "");
    ids.removeEmptyStrings();
    return ids;
}

std::vector<CapturedSend> readCaptureLog(const juce::File& log)
{
    std::vector<CapturedSend> sends;
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens(line, "\t", "");
        // Each log line is start ms, end ms and byte count, separated by tabs; lines with any
        // other field count are skipped.
        if (fields.size() == 3)
            sends.push_back(
                {fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getIntValue()});
    }
    return sends;
}

std::vector<std::vector<juce::uint8>> splitMessages(const juce::MemoryBlock& bytes)
{
    std::vector<std::vector<juce::uint8>> messages;
    std::vector<juce::uint8> current;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        current.push_back(static_cast<juce::uint8>(bytes[i]));
        // Example: F0 7D 00 F7 F0 7D gives [F0 7D 00 F7] and then a trailing, unterminated [F0
        // 7D].
        if (static_cast<juce::uint8>(bytes[i]) == 0xF7)
        {
            messages.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        messages.push_back(current);
    return messages;
}
} // namespace e2e
