#pragma once

namespace ivrelt::host {

class HostWindow;

// Under the test hooks, lines on standard input stand in for what a user does to the window:
// "minimise" and "close". Does nothing otherwise, and nothing on Windows.
void listenForTestCommands(HostWindow& window);

}  // namespace ivrelt::host
