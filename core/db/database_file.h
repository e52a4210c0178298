#pragma once
// Where the local database file lives, and its one-time move from the documents folder.
#include <QString>

#include <qcoro/qcorotask.h>

namespace ivrelt {

inline constexpr char databaseFileName[] = "ivrelt_pos.sqlite";

struct DatabaseFolders {
  QString applicationSupport;
  QString documents;
  // The platform's standard folders for this program.
  static DatabaseFolders standard();
};

// The database file's full path in the application support folder. When it is not there yet
// but an old file is in the documents folder, moves it first with its "-wal", "-shm" and
// "-journal" files: all are copied and checked before any old file is deleted. When the move
// fails, the old files stay and their path is returned. Blocks: call it off the UI thread.
QString resolveDatabaseFile(const DatabaseFolders& folders);

// resolveDatabaseFile on the standard folders, run on a worker thread.
QCoro::Task<QString> databaseFilePath();

}  // namespace ivrelt
