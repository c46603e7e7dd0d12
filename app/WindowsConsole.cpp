#include "app/WindowsConsole.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace
{
bool usable(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    // A handle the caller did not give is null, or a leftover of no known type.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::string toUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}
} // namespace

namespace windowsconsole
{
void reachCaller()
{
    // The same bytes as on every platform: lines end in LF alone.
    const auto keepLineEnds = []
    {
        static_cast<void>(_setmode(_fileno(stdout), _O_BINARY));
        static_cast<void>(_setmode(_fileno(stderr), _O_BINARY));
    };
    const bool outUsable = usable(STD_OUTPUT_HANDLE);
    const bool errUsable = usable(STD_ERROR_HANDLE);
    if ((outUsable && errUsable) || !AttachConsole(ATTACH_PARENT_PROCESS))
    {
        keepLineEnds();
        return;
    }
    if (!outUsable)
        static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    if (!errUsable)
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    keepLineEnds();
    // std::cout writes through the C streams, which now lead somewhere.
    std::cout.clear();
    std::cerr.clear();
}

std::vector<std::string> argumentsAfterProgram()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(list[i]));
    LocalFree(list);
    return arguments;
}
} // namespace windowsconsole
