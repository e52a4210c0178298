/*
 * Gives the program somewhere to print: the parent process's console when there is one, otherwise,
 * and only under a debugger, a newly allocated console to which stdout and stderr are reopened.
 */
#include "host/windows_console.h"

#include <windows.h>

#include <io.h>
#include <cstdio>
#include <iostream>

namespace ivrelt::host {

namespace {

void createDebugConsole() {
  if (!AllocConsole()) return;
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

}  // namespace

void setUpConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) createDebugConsole();
}

}  // namespace ivrelt::host
