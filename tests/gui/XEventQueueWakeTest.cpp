// Before the X headers, whose macros (None, Bool) gtest's own names would meet.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "TestSupport.h"
#include "app/XEventQueueWake.h"

namespace
{
// A click the server sent while the message thread was in a round trip sits
// in Xlib's queue with nothing left on the socket. XPutBackEvent puts events
// exactly there: without a wake, JUCE's loop would not look at them until
// the next event came.
class WindowWithButton
{
public:
    WindowWithButton()
    {
        button.setBounds(20, 20, 100, 40);
        button.onClick = [this] { ++clicks; };
        content.addAndMakeVisible(button);
        content.setBounds(200, 200, 200, 100);
        content.addToDesktop(0);
        content.setVisible(true);
    }
    ~WindowWithButton() { content.removeFromDesktop(); }

    /** Puts a press and a release at the button's centre into Xlib's queue. */
    void queueClickOnButton()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto* x = juce::X11Symbols::getInstance();
        const auto at = button.getBounds().getCentre();
        XEvent events[2]{};
        for (int i = 0; i < 2; ++i)
        {
            auto& e = events[i].xbutton;
            e.type = i == 0 ? ButtonPress : ButtonRelease;
            e.display = display;
            e.window = (::Window)content.getPeer()->getNativeHandle();
            e.root = x->xRootWindow(display, x->xDefaultScreen(display));
            e.time = CurrentTime;
            e.x = at.x;
            e.y = at.y;
            e.x_root = content.getX() + at.x;
            e.y_root = content.getY() + at.y;
            e.state = i == 0 ? 0 : Button1Mask;
            e.button = Button1;
            e.same_screen = True;
        }
        // JUCE binds no XPutBackEvent; the library it opened has one.
        static juce::DynamicLibrary xlib("libX11.so.6");
        using PutBack = int (*)(Display*, XEvent*);
        const auto putBack = reinterpret_cast<PutBack>(xlib.getFunction("XPutBackEvent"));
        ASSERT_NE(putBack, nullptr);
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Each goes to the head of the queue: the release first.
        putBack(display, &events[1]);
        putBack(display, &events[0]);
    }

    juce::Component content;
    juce::TextButton button{"update"};
    int clicks = 0;
};

TEST(XEventQueueWake, AClickLeftInXlibsQueueIsTakenWithoutAnotherEvent)
{
    WindowWithButton window;
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return window.content.isShowing(); }, 5000));
    testsupport::runMessageLoopFor(300); // the window's first events are in

    XEventQueueWake wake;
    window.queueClickOnButton();
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return window.clicks == 1; }, 5000))
        << "the click stayed in Xlib's queue";
    EXPECT_GE(wake.getWakesSent(), 1);

    // Once the queue is empty, nothing more is sent.
    testsupport::runMessageLoopFor(200);
    const int wakes = wake.getWakesSent();
    wake.checkNow();
    EXPECT_EQ(wake.getWakesSent(), wakes);
    EXPECT_EQ(window.clicks, 1);
}
} // namespace

#include "app/InputTrace.h"

namespace
{
// The rig reads this trace to tell a click lost before the updater's
// components from one a component heard and ignored.
TEST(InputTrace, NamesTheComponentEachPressAndReleaseReachedAndWhetherItWasEnabled)
{
    testsupport::TemporaryDirectory directory;
    const auto file = directory.file("input.log");
    WindowWithButton window;
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return window.content.isShowing(); }, 5000));
    {
        InputTrace trace(file);
        XEventQueueWake wake;
        window.queueClickOnButton();
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return window.clicks == 1; }, 5000));
        window.button.setEnabled(false);
        window.queueClickOnButton();
        testsupport::runMessageLoopFor(300);
    }
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString().trim());
    ASSERT_EQ(lines.size(), 4) << file.loadFileAsString();
    const char* expected[] = {"press update enabled", "release update enabled", "press update disabled",
                              "release update disabled"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i].fromFirstOccurrenceOf(" ", false, false), expected[i]) << lines[i];
    EXPECT_EQ(window.clicks, 1);
}
} // namespace
