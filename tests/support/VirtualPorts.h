#pragma once

#include "device/virtual/VirtualMidiPortLayer.h"

#include <utility>

namespace testsupport
{
/** Virtual ports of these names, without wire time unless bitsPerSecond is
    given. The tests' one way to make them; set the options' fault fields
    through failingFrom and stallingFrom. */
inline VirtualMidiPortLayer::Options virtualPorts(juce::StringArray outputs, juce::StringArray inputs = {},
                                                  int bitsPerSecond = 0)
{
    VirtualMidiPortLayer::Options options;
    options.outputNames = std::move(outputs);
    options.inputNames = std::move(inputs);
    options.bitsPerSecond = bitsPerSecond;
    return options;
}

/** The options with sends failing from the 1-based message number on. */
inline VirtualMidiPortLayer::Options failingFrom(VirtualMidiPortLayer::Options options, int message)
{
    options.failFrom = message;
    return options;
}

/** The options with the 1-based send number, and every later one, stalling. */
inline VirtualMidiPortLayer::Options stallingFrom(VirtualMidiPortLayer::Options options, int send)
{
    options.stallFrom = send;
    return options;
}
} // namespace testsupport
