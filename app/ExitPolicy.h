#pragma once

#include "upload/BasicSysexProtocolClass.h"

/** How the updater ends, for a program that drives it: the exit statuses and
    the one rule that picks among them for an update. The README's status
    table, the manual page and --help list the same values. */
namespace exitstatus
{
constexpr int completed = 0;       ///< the whole image was sent, or the window closed without --autoupdate
constexpr int damagedImage = 1;    ///< the image is damaged; nothing was sent
constexpr int unfinished = 2;      ///< the window was closed before the whole image was sent
constexpr int sendFailed = 3;      ///< a message did not go out whole; nothing was sent after it
constexpr int noDisplay = 4;       ///< no graphical display: the window cannot open; nothing was sent
constexpr int anotherInstance = 5; ///< another Davirodir is running; this one sent nothing
constexpr int commandLineUnusable =
    6; ///< the command line cannot be used (a bad --speed, ...); nothing was sent
// --check-interface: 0 when the interface passed.
constexpr int checkLost = 7;   ///< bytes came back lost or changed
constexpr int checkSilent = 8; ///< nothing came back on the input

/** Every status above, in order: what the README, the manual page and
    --help must each list (a test holds them to it). */
constexpr int all[] = {completed,       damagedImage,        unfinished, sendFailed, noDisplay,
                       anotherInstance, commandLineUnusable, checkLost,  checkSilent};
} // namespace exitstatus

/** What a second start prints on stderr, one line, before it ends with
    exitstatus::anotherInstance. */
const char* anotherInstanceMessage();

/** The status to end with. automatic: --autoupdate was given; without it the
    status is always completed. outcome: how the last upload run ended.
    closedEarly: the window was closed before the last run had sent the whole
    image (or refused a damaged one). */
int exitStatusFor(bool automatic, BasicSysexProtocolClass::Outcome outcome, bool closedEarly);

/** The word progress lines give a status: "completed", "damaged",
    "unfinished", "send-failed" or "another-instance"; "completed" for any
    other. */
const char* exitStatusWord(int exitStatus);

/** The real Services::quit: on the message thread, gives the running
    application the status as its return value and asks it to quit. Nothing
    when no application runs. Any thread. */
void quitApplication(int exitStatus);
