#pragma once

#include <cstdint>
#include <memory>
#include <string>

/** The one lock that lets only one Davirodir send at a time on this machine,
    whoever started it: an update (in the window or --autoupdate) and an
    interface check, or two of either, never run together. On Linux it is the
    abstract Unix socket "@davirodir-sender", which any user's process sees
    and the kernel lets go of when the holder ends, however it ends; nothing
    is written to disk. On Windows it is the named mutex
    "Global\Davirodir-sender" (or "Local\..." where a global one may not be
    made), which Windows lets go of at the holder's end too. */
class SenderLock
{
public:
    /** Takes the lock of the given name (tests use names of their own), or
        returns nullptr when another process holds it. Where the system
        cannot make such a lock at all, returns one that holds nothing. */
    static std::unique_ptr<SenderLock> tryAcquire(const std::string& name = defaultName);

    ~SenderLock();

    static constexpr const char* defaultName = "davirodir-sender";

    SenderLock(const SenderLock&) = delete;
    SenderLock& operator=(const SenderLock&) = delete;

private:
    explicit SenderLock(std::intptr_t heldHandle) : handle(heldHandle) {}
    std::intptr_t handle;
};
