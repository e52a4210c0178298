#pragma once
#include <QtGlobal>

#include <string>
#include <vector>

namespace ivrelt::host {

// The program's command-line arguments without its own path, in order, as UTF-8 texts. An
// argument that is not valid text is passed on as an empty text in its place, never dropped.
// On Windows the arguments come from the process's command line, not from argv.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

#ifdef Q_OS_WIN
// One UTF-16 text as UTF-8: empty for no text, an empty one or one that cannot be converted;
// cut after its first 32,767 units.
std::string utf8FromWide(const wchar_t* text);
#endif

}  // namespace ivrelt::host
