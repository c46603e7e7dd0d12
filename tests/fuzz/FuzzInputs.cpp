// One fuzz entry for everything that reads outside data. The first byte picks
// the reader; the rest is its input.
#include "app/CommandLine.h"
#include "app/UnattendedRun.h"
#include "firmware/FirmwareImage.h"
#include "upload/SysexFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
juce::File scratchFile()
{
    static const juce::File file =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("davirodir-fuzz-" + juce::String(static_cast<int>(getpid())))
            .withFileExtension("syx");
    return file;
}

void readCommandLine(const std::uint8_t* data, size_t size)
{
    // A raw copy, as fromUTF8 makes it, may hold malformed UTF-8.
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto options = interpretCommandLine(text);
    if (options.nInputid < 1 || options.nOutputid < 1)
        __builtin_trap();
    if (!options.fileGiven && options.filePath.isNotEmpty())
        __builtin_trap();
    // Split at blanks byte by byte, as argv arrives, and made valid as the
    // entry point does before JUCE reads them.
    juce::StringArray arguments;
    std::string current;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == ' ' || data[i] == 0)
        {
            arguments.add(juce::String::fromUTF8(toValidUtf8(current.c_str()).c_str()));
            current.clear();
        }
        else
        {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    interpretCommandLine(joinArguments(arguments));
}

// The decision taken from an argument list: go only with every argument
// understood, to a listed port, with exactly the named file; otherwise a
// status and a line saying why. The window must read the decided line as the
// decision.
void decideArguments(const std::uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    for (auto& argument : arguments)
        argument = toValidUtf8(argument.c_str());
    const std::vector<std::uint8_t> clean{0xF0, 0x01, 0xF7};
    const auto readFile = [&clean](const juce::String& path)
    {
        if (path == "ok.syx")
            return FileReading{FileReading::Result::read, clean};
        if (path == "bad.syx")
            return FileReading{FileReading::Result::read, {0xF0, 0x90, 0xF7}};
        if (path == "empty.syx")
            return FileReading{FileReading::Result::read, {}};
        return FileReading{};
    };
    const juce::StringArray outputs{"Out A", "Out B"}, inputs{"In A"};
    const auto d = decideUnattendedRun(arguments, outputs, inputs, readFile);
    using Mode = UnattendedDecision::Mode;
    if (d.mode == Mode::window)
        return;
    if (d.status != 0)
    {
        if ((d.status != 6 && d.status != 1) || d.message.rfind("Davirodir: ", 0) != 0 ||
            d.message.back() != '\n')
            __builtin_trap();
        return;
    }
    if (!d.message.empty() || d.outputId < 1 || d.outputId > outputs.size() || d.speedPercent < 1 ||
        d.speedPercent > 100)
        __builtin_trap();
    if (d.mode == Mode::interfaceCheck && (d.inputId < 1 || d.inputId > inputs.size()))
        __builtin_trap();
    bool fileNamed = false;
    for (const auto& argument : arguments)
        fileNamed = fileNamed || juce::String::fromUTF8(argument.c_str()).startsWithIgnoreCase("--file");
    // Never the built-in image in place of a named file.
    if (fileNamed != d.filePath.has_value() || (d.filePath && d.fileImage != clean))
        __builtin_trap();
    if (d.mode == Mode::automaticUpdate)
    {
        const auto window = interpretCommandLine(automaticWindowCommandLine(d));
        if (!window.autoUpdate || window.nOutputid != d.outputId || window.speedPercent != d.speedPercent ||
            window.fileGiven != d.filePath.has_value() || (d.filePath && window.filePath != *d.filePath))
            __builtin_trap();
    }
}

void readFirmwareFile(const std::uint8_t* data, size_t size)
{
    const auto file = scratchFile();
    file.replaceWithData(data, size);
    FirmwareImage image(file.getFullPathName());
    if (size == 0 ? image.getData() != nullptr : image.getSize() != static_cast<std::int32_t>(size))
        __builtin_trap();
    if (size > 0 && std::memcmp(image.getData(), data, size) != 0)
        __builtin_trap();
}
// The check must agree with a plain walk over the messages, and the scanner
// must never step outside the bytes it was given (ASan watches the copy's end).
// Clean: every message F0, data bytes below 80, F7; a fault names a real
// offending byte.
void scanImage(const std::uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> copy(data, data + size);
    const auto* bytes = copy.data();
    size_t position = 0;
    bool clean = size > 0;
    while (position < size)
    {
        const auto length = nextMessageLength(bytes + position, size - position);
        if (length > size - position)
            __builtin_trap();
        if (length == 0)
        {
            clean = false;
            break;
        }
        if (bytes[position] != 0xF0 || bytes[position + length - 1] != 0xF7)
            __builtin_trap();
        for (size_t i = position + 1; i + 1 < position + length; ++i)
            clean = clean && bytes[i] < 0x80;
        position += length;
    }
    if (isCleanSysexImage(bytes, size) != clean)
        __builtin_trap();
    const auto fault = findFramingFault(bytes, size);
    if (fault && fault->kind != FramingFault::Kind::empty &&
        (fault->offset >= size || bytes[fault->offset] != fault->byte ||
         describeFramingFault(*fault).empty()))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 4)
    {
    case 0:
        readCommandLine(data + 1, size - 1);
        break;
    case 1:
        readFirmwareFile(data + 1, size - 1);
        break;
    case 3:
        decideArguments(data + 1, size - 1);
        break;
    default:
        scanImage(data + 1, size - 1);
        break;
    }
    return 0;
}
