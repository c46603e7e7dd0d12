#include "app/SenderLock.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

std::unique_ptr<SenderLock> SenderLock::tryAcquire(const std::string& name)
{
#if defined(_WIN32)
    for (const char* scope : {"Global\\", "Local\\"})
    {
        const auto full = std::string(scope) + name;
        HANDLE mutex = CreateMutexA(nullptr, FALSE, full.c_str());
        if (mutex == nullptr)
        {
            // Making a global object may be refused to this user: a local one still
            // keeps this desktop's runs apart.
            if (GetLastError() == ERROR_ACCESS_DENIED)
                continue;
            return std::unique_ptr<SenderLock>(new SenderLock(0));
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS)
        {
            CloseHandle(mutex);
            return nullptr;
        }
        return std::unique_ptr<SenderLock>(new SenderLock(reinterpret_cast<std::intptr_t>(mutex)));
    }
    return std::unique_ptr<SenderLock>(new SenderLock(0));
#else
    // Where no lock can be made at all, the run goes on unlocked rather than
    // claim that another one is sending.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::unique_ptr<SenderLock>(new SenderLock(-1));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte: the abstract namespace, no file anywhere.
    const auto length = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0)
    {
        const bool held = errno == EADDRINUSE;
        ::close(fd);
        return held ? nullptr : std::unique_ptr<SenderLock>(new SenderLock(-1));
    }
    return std::unique_ptr<SenderLock>(new SenderLock(fd));
#endif
}

SenderLock::~SenderLock()
{
#if defined(_WIN32)
    if (handle != 0)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    if (handle >= 0)
        ::close(static_cast<int>(handle));
#endif
}
