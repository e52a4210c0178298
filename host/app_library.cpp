#include "host/app_library.h"

#include <QFileInfo>
#include <QtGlobal>

namespace ivrelt::host {

QString programFolderBeforeQt() {
#if defined(Q_OS_LINUX)
  // The link Qt itself reads for the application's path: the same file, whatever the working
  // directory or the name the program was started by.
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!program.isEmpty()) return QFileInfo(program).absolutePath();
#endif
  return {};
}

AppLibraryLoad::AppLibraryLoad(const QString& path) : library_(path) {
  // QLibrary also tries other spellings of a missing name and reports the last miss: a missing
  // file is told plainly instead.
  exists_ = QFileInfo::exists(path);
  if (exists_) thread_ = std::thread([this] { loaded_ = library_.load(); });
}

AppLibraryLoad::~AppLibraryLoad() {
  if (thread_.joinable()) thread_.join();
}

bool AppLibraryLoad::wait(QString* error) {
  if (thread_.joinable()) thread_.join();
  if (loaded_) return true;
  if (error != nullptr) *error = exists_ ? library_.errorString() : QStringLiteral("no such file");
  return false;
}

QFunctionPointer AppLibraryLoad::resolve(const char* symbol) { return loaded_ ? library_.resolve(symbol) : nullptr; }

}  // namespace ivrelt::host
