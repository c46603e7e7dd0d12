/*
 * Writes one line per mouse press or release seen anywhere on the desktop to the given file,
 * flushing after each so the file holds every event up to any abrupt end. When the file cannot be
 * opened, the listener stays registered but writes nothing.
 */
#include "app/InputTrace.h"

#include <chrono>

InputTrace::InputTrace(const juce::File& file) : out(std::make_unique<juce::FileOutputStream>(file))
{
    // A stream that failed to open is dropped, so write returns at once for every later event.
    if (out->failedToOpen())
        out = nullptr;
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

InputTrace::~InputTrace()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

juce::String InputTrace::describe(double seconds, bool press, const juce::Component* component)
{
    juce::String name = "nothing";
    if (component != nullptr)
    {
        name = component->getName();
        // The name falls back from the component's name to a button's text, then to its ID, then
        // to "unnamed". Spaces become underscores so the name stays one field of the four.
        if (auto* button = dynamic_cast<const juce::Button*>(component); button != nullptr && name.isEmpty())
            name = button->getButtonText();
        if (name.isEmpty())
            name = component->getComponentID();
        name = name.isEmpty() ? juce::String("unnamed") : name.replaceCharacter(' ', '_');
    }
    // No component reads as disabled.
    const bool enabled = component != nullptr && component->isEnabled();
    return juce::String(seconds, 3) + (press ? " press " : " release ") + name +
           (enabled ? " enabled" : " disabled") + "\n";
}

void InputTrace::write(bool press, const juce::Component* component)
{
    if (out == nullptr)
        return;
    // Seconds on the steady clock, so the lines of one run compare with each other.
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    out->writeText(describe(seconds, press, component), false, false, nullptr);
    out->flush();
}
