#include "core/db/database_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>
#include <mutex>
#include <vector>

#include "core/files/private_files.h"

namespace ivrelt {

namespace {

constexpr std::array<const char*, 3> companionSuffixes{"-wal", "-shm", "-journal"};

// Copies one file over whatever is at `to`; true when the copy is complete.
bool copyChecked(const QString& from, const QString& to) {
  if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
  // A copy takes the mode of the old file, which the documents folder may have left open.
  if (!QFile::copy(from, to) || !makePrivateFile(to)) return false;
  return QFileInfo(from).size() == QFileInfo(to).size();
}

void removeAll(const std::vector<QString>& paths) {
  for (const auto& p : paths) QFile::remove(p);
}

}  // namespace

DatabaseFolders DatabaseFolders::standard() {
  return {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

QString resolveDatabaseFile(const DatabaseFolders& folders) {
  // Two callers at once must not both move the files.
  static std::mutex moving;
  std::lock_guard lock(moving);

  const QString name = QString::fromLatin1(databaseFileName);
  const QString target = QDir::toNativeSeparators(QDir(folders.applicationSupport).filePath(name));
  if (QFileInfo::exists(target)) return target;
  const QString old = QDir::toNativeSeparators(QDir(folders.documents).filePath(name));
  if (!QFileInfo::exists(old)) return target;

  auto keepOld = [&](const char* why) {
    qWarning("Moving the database file failed (%s); using it where it is: %s", why, qUtf8Printable(old));
    return old;
  };
  if (!makePrivateFolder(folders.applicationSupport)) return keepOld("cannot create the folder");

  // Companions first and the main file last, under a temporary name: until the rename, the
  // target does not exist, so an interrupted move is simply done again at the next start.
  std::vector<QString> copies;
  std::vector<QString> oldFiles;
  for (const char* suffix : companionSuffixes) {
    const QString from = old + QLatin1String(suffix);
    if (!QFileInfo::exists(from)) continue;
    const QString to = target + QLatin1String(suffix);
    copies.push_back(to);
    if (!copyChecked(from, to)) {
      removeAll(copies);
      return keepOld("a companion file could not be copied");
    }
    oldFiles.push_back(from);
  }
  const QString partial = target + QStringLiteral(".moving");
  copies.push_back(partial);
  if (!copyChecked(old, partial) || !QFile::rename(partial, target)) {
    removeAll(copies);
    return keepOld("the database file could not be copied");
  }
  oldFiles.insert(oldFiles.begin(), old);

  // Everything is in place: only now may the old files go.
  for (const auto& f : oldFiles) {
    if (!QFile::remove(f)) qWarning("Could not delete the old database file %s", qUtf8Printable(f));
  }
  return target;
}

QCoro::Task<QString> databaseFilePath() {
  const DatabaseFolders folders = DatabaseFolders::standard();
  auto resolving = QtConcurrent::run([folders] { return resolveDatabaseFile(folders); });
  co_return co_await resolving;
}

}  // namespace ivrelt
