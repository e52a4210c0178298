#pragma once
#include <QByteArray>

namespace ivrelt::host {

class HostWindow;

// Under the test hooks, lines on standard input stand in for what a user does to the window:
// "minimise" and "close"; "type <text>" (UTF-8) and "key Tab|Backtab|Enter|Escape" as key
// presses to the widget with the keyboard focus; "focus" reports that widget's object name.
// Does nothing otherwise, and nothing on Windows.
void listenForTestCommands(HostWindow& window);

// One command line, without its line end. Unknown commands do nothing.
void runTestCommand(const QByteArray& command, HostWindow& window);

}  // namespace ivrelt::host
