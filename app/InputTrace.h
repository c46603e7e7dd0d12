#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** For the tests that drive the real window with synthetic clicks: appends a
    line for every mouse press and release that reaches one of the updater's
    components, "<seconds> press|release <component> enabled|disabled", the
    seconds read from the monotonic clock (the seconds since boot of
    /proc/uptime on Linux). A click that the X server delivered but no line
    shows was lost before any component. Made by the application only when
    DAVIRODIR_TRACE_INPUT names the file. Message thread. */
class InputTrace : private juce::MouseListener
{
public:
    explicit InputTrace(const juce::File& file);
    ~InputTrace() override;

    /** The line for one event, as written. */
    static juce::String describe(double seconds, bool press, const juce::Component* component);

private:
    void mouseDown(const juce::MouseEvent& e) override { write(true, e.eventComponent); }
    void mouseUp(const juce::MouseEvent& e) override { write(false, e.eventComponent); }
    void write(bool press, const juce::Component* component);

    std::unique_ptr<juce::FileOutputStream> out;

    JUCE_DECLARE_NON_COPYABLE(InputTrace)
};
