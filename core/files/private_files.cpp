#include "core/files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ivrelt {

bool makePrivateFolder(const QString& path) {
  const QString target = QDir::cleanPath(QDir(path).absolutePath());
  if (!QFileInfo(target).isDir()) {
    // Each missing level is made owner-only, never left at the umask's mode for a moment.
    const QString parent = QFileInfo(target).path();
    if (parent != target && !QFileInfo(parent).isDir() && !makePrivateFolder(parent)) return false;
    if (!QDir().mkdir(target, kPrivateFolder) && !QFileInfo(target).isDir()) return false;
  }
  // A folder that is there but not ours to change (a shared one given by a caller) still serves.
  QFile::setPermissions(target, kPrivateFolder);
  return true;
}

bool makePrivateFile(const QString& path) {
  return QFileInfo::exists(path) && QFile::setPermissions(path, kPrivateFile);
}

bool openPrivate(QSaveFile& file) {
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The temporary file that becomes the target: a replaced file's mode is not carried over.
  if (!file.setPermissions(kPrivateFile)) {
    file.cancelWriting();
    return false;
  }
  return true;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!openPrivate(file)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool writePrivateFileNow(const char* path, const char* data, std::size_t size) noexcept {
#ifdef Q_OS_WIN
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
#else
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // An older file keeps its mode through O_TRUNC.
  bool ok = ::fchmod(fd, 0600) == 0;
  while (ok && size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
#endif
}

}  // namespace ivrelt
