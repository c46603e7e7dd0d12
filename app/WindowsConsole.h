#pragma once

#include <string>
#include <vector>

/** How the GUI executable's text reaches whoever started it on Windows. A GUI
    subsystem program gets no console of its own (none flashes up when it is
    started from Explorer); a pipe its caller gave it is used as it is, and
    only a stream with no valid handle is pointed at the console of the
    program that started it (AttachConsole(ATTACH_PARENT_PROCESS)), if any.
    Windows only. */
namespace windowsconsole
{
/** Call before anything is printed. */
void reachCaller();

/** The arguments after the program's path, from the UTF-16 command line, in
    UTF-8. */
std::vector<std::string> argumentsAfterProgram();
} // namespace windowsconsole
