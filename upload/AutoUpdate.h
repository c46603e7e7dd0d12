#pragma once

#include <atomic>

/** Set from "--autoupdate" before any upload starts: the upload then waits
    before its first message and reports its end so the application can quit.
    False at start. Written only by the main panel's constructor (ContentComp),
    on the message thread, before any upload thread exists; read by the
    upload thread. A process-wide flag by design: the protocol reads it
    without being handed it. */
extern std::atomic<bool> autoUpdate;
