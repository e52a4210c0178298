#pragma once
// Loads a module of the program (printing, keyring, network: each a library beside it, loaded at
// its first use so that its system libraries are not loaded at start) and finds its entry point.
// Header-only, as the interfaces here are: the host and the app library each compile it.
#include <QDebug>
#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

namespace ivrelt::platform {

// The entry point `entry` of the module at `path`, which stays loaded for the rest of the run
// (QLibrary does not unload on destruction); null when either fails, warned about as "<what> is
// unavailable: <why>", the why also in `failure` when given.
inline QFunctionPointer loadModuleEntry(const QString& path, const char* entry, const char* what,
                                        QString* failure = nullptr) {
  QLibrary library(path);
  QString why;
  QFunctionPointer found = nullptr;
  if (!library.load()) {
    why = library.errorString();
  } else if (found = library.resolve(entry); found == nullptr) {
    why = QStringLiteral("the module %1 has no entry point").arg(path);
  }
  if (found == nullptr) {
    qWarning().noquote() << what << "is unavailable:" << why;
    if (failure != nullptr) *failure = why;
  }
  return found;
}

}  // namespace ivrelt::platform
