#pragma once

namespace ivrelt::host {

// Attaches to the console of the process that started the program; under a debugger without one,
// opens a console of its own and sends standard output and error there. Failures are ignored.
void setUpConsole();

}  // namespace ivrelt::host
