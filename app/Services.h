#pragma once

#include <functional>
#include <ostream>

class AlertSink;
class MidiPortLayer;
class UploadClock;

/** Everything the updater's windows take from outside: built in Main.cpp from
    the real parts, and in the tests from fakes. Every part outlives the
    windows it is handed to. */
struct Services
{
    MidiPortLayer& ports;
    UploadClock& clock;
    AlertSink& alerts;
    /** Asks the application to quit and end with this exit status. Any thread. */
    std::function<void(int exitStatus)> quit;
    /** Where --autoupdate prints its progress lines for a driving program:
        standard output in the application. */
    std::ostream& progressLines;
    /** Where an automatic update says, in one line, why it ends without
        having sent the whole image: standard error in the application. */
    std::ostream& errors;
};
