/*
 * Checks how resolveDatabaseFile chooses between an old database in the documents folder and a
 * target in the support folder, using real SQLite files in a temporary directory. The fixture
 * derives both paths from one base folder and can build an old database with a committed row still
 * in its WAL. The tests then compare the returned path, the files left on disk and the rows
 * readable through AppDatabase.
 */
#include "core/db/database_file.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/db/app_database.h"
#include "raw_sqlite.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

class DatabaseFileTest : public ::testing::Test {
 protected:
  DatabaseFolders folders() const {
    const QDir base(base_);
    return {base.filePath(QStringLiteral("support/Ivrelt")), base.filePath(QStringLiteral("docs"))};
  }
  QString target() const {
    return QDir::toNativeSeparators(QDir(folders().applicationSupport).filePath(databaseFileName));
  }
  QString old() const { return QDir::toNativeSeparators(QDir(folders().documents).filePath(databaseFileName)); }

  // An old database whose last committed row lives only in its "-wal" file.
  void makeOldDatabaseWithWal() {
    QDir().mkpath(folders().documents);
    {
      AppDatabase db(old());
      ivrelt::test::run(db.setPref(QStringLiteral("locale"), QStringLiteral("en")));
    }
    test::RawSqlite raw(old());
    // SQLite normally checkpoints and deletes the WAL when the last connection closes, which would
    // put lastShopId into the main file.
    raw.keepWalOnClose();
    raw.exec("INSERT INTO prefs VALUES ('lastShopId', 'shop-7')");
  }

  static void expectBothRows(const QString& path) {
    AppDatabase db(path);
    EXPECT_EQ(ivrelt::test::run(db.pref(QStringLiteral("locale"))), QStringLiteral("en"));
    EXPECT_EQ(ivrelt::test::run(db.pref(QStringLiteral("lastShopId"))), QStringLiteral("shop-7"));
  }

  // Must stay declared before base_, whose initializer reads it.
  QTemporaryDir root_;
  QString base_ = root_.path();
};

TEST_F(DatabaseFileTest, MovesTheFileWithItsWalAndKeepsCommittedRows) {
  makeOldDatabaseWithWal();
  ASSERT_GT(QFileInfo(old() + "-wal").size(), 0);

  EXPECT_EQ(resolveDatabaseFile(folders()), target());
  EXPECT_FALSE(QFile::exists(old()));
  EXPECT_FALSE(QFile::exists(old() + "-wal"));
  EXPECT_FALSE(QFile::exists(old() + "-shm"));
  // Checked before expectBothRows, because opening and closing the target may fold the WAL away.
  EXPECT_TRUE(QFile::exists(target() + "-wal"));
  expectBothRows(target());

  // Once moved, the target is used as it is.
  EXPECT_EQ(resolveDatabaseFile(folders()), target());
}

TEST_F(DatabaseFileTest, AFailedCopyLeavesTheOldFilesInPlaceAndUsesThem) {
  makeOldDatabaseWithWal();
  // The "-wal" copy cannot be written: a folder stands where it would go.
  ASSERT_TRUE(QDir().mkpath(target() + "-wal"));

  EXPECT_EQ(resolveDatabaseFile(folders()), old());
  EXPECT_TRUE(QFile::exists(old()));
  EXPECT_GT(QFileInfo(old() + "-wal").size(), 0);
  // A main file left here would be taken as the target on the next call, hiding the old rows.
  EXPECT_FALSE(QFile::exists(target()));
  // QDir::Files keeps the blocking "-wal" folder out of the listing.
  EXPECT_TRUE(QDir(folders().applicationSupport).entryList({"*.moving", "*-shm"}, QDir::Files).isEmpty());
  expectBothRows(old());
}

TEST_F(DatabaseFileTest, MovesNothingWithoutAnOldMainFileOrWithATarget) {
  struct Case {
    const char* name;
    bool oldWal;
    bool oldMain;
    bool target;
  };
  int n = 0;
  for (const Case& c : {Case{"nothing anywhere", false, false, false}, Case{"only an old -wal", true, false, false},
                        Case{"target already there", true, true, true}}) {
    SCOPED_TRACE(c.name);
    // Each case gets its own subfolder, "1" to "3", so files from one cannot affect the next.
    base_ = root_.filePath(QString::number(++n));
    QDir().mkpath(folders().documents);
    if (c.oldWal) QFile(old() + "-wal").open(QIODevice::WriteOnly);
    if (c.oldMain) QFile(old()).open(QIODevice::WriteOnly);
    if (c.target) {
      QDir().mkpath(folders().applicationSupport);
      QFile(target()).open(QIODevice::WriteOnly);
    }

    // The target path is returned even when no file exists there yet.
    EXPECT_EQ(resolveDatabaseFile(folders()), target());
    EXPECT_EQ(QFile::exists(old() + "-wal"), c.oldWal);
    EXPECT_EQ(QFile::exists(old()), c.oldMain);
    EXPECT_EQ(QFile::exists(target()), c.target);
  }
}

}  // namespace
}  // namespace ivrelt
