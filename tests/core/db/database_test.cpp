/*
 * Exercises Database through its public read and write calls, against a real SQLite file in a
 * temporary folder. Jobs go to a worker thread as lambdas taking a Connection, and their results
 * or exceptions come back through coroutine tasks that the test thread runs to completion. Where a
 * test needs a second view of the file, such as a competing lock or a count after closing, it
 * opens a separate raw SQLite connection.
 */
#include "core/db/database.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <numeric>
#include <semaphore>
#include <thread>

#include "raw_sqlite.h"
#include "support/coro.h"

namespace ivrelt::db {
namespace {

// Schemas here hold a pointer to this table, so it lives at namespace scope and outlasts each
// Database.
const Table itemsTable{
    "items", {{"name", "name", ColumnType::text, true}, {"qty", "qty", ColumnType::integer, true}}, {"name"}};

const QStringList items{QStringLiteral("items")};

int countItems(Connection& c) {
  auto stmt = c.prepare("SELECT count(*) FROM items");
  // An aggregate without GROUP BY yields exactly one row, even for an empty table, so the result
  // of step needs no check.
  stmt.step();
  return static_cast<int>(stmt.integer(0));
}

class DatabaseTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("items.sqlite")); }
  std::unique_ptr<Database> open() {
    return std::make_unique<Database>([p = path()] { return p; }, Schema{1, {&itemsTable}});
  }
  // The name is taken by value and copied into the job, which may run on the worker after the
  // caller's argument is gone.
  static QCoro::Task<> insert(Database& db, QString name, std::int64_t qty) {
    return db.write(items, [name, qty](Connection& c) { upsert(c, itemsTable, {{"name", name}, {"qty", qty}}); });
  }

  QTemporaryDir dir_;
};

// The file holds cached contacts and rights: no other user of the machine may read it, its WAL
// or its folder, also when an older version left them readable.
TEST_F(DatabaseTest, TheFileItsCompanionsAndItsFolderAreTheUsersAlone) {
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "a readable file from before" : "a new file");
    const QString folder = dir_.filePath(older ? QStringLiteral("old/app") : QStringLiteral("new/app"));
    const QString file = folder + QStringLiteral("/items.sqlite");
    if (older) {
      ASSERT_TRUE(QDir().mkpath(folder));
      // Qt's permission flags use one hex digit each for owner, user, group and others, so 0x7755
      // lets group and others list and enter the folder.
      QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
      // WAL mode is recorded in the database file and persists. The temporary connection closes at
      // the end of this statement, which usually removes the companions, so the loop below creates
      // whichever are absent.
      test::RawSqlite(file).exec("PRAGMA journal_mode = WAL");
      for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile f(file + QLatin1String(suffix));
        if (!f.exists()) {
          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        f.close();
        QFile::setPermissions(f.fileName(), QFileDevice::Permissions(0x6644));
      }
    }
    {
      Database db([file] { return file; }, Schema{1, {&itemsTable}});
      test::run(db.write(items, [](Connection& c) {
        upsert(c, itemsTable, {{"name", QStringLiteral("a")}, {"qty", 1}});
      }));
      for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        const QString companion = file + QLatin1String(suffix);
        ASSERT_TRUE(QFileInfo::exists(companion));
        // Two masks are needed: this one proves that group and others have no bit left, the next
        // that the owner can still read and write.
        EXPECT_EQ(QFile::permissions(companion) & others, QFileDevice::Permissions());
        EXPECT_EQ(QFile::permissions(companion) & ownerOnly, ownerOnly);
      }
      EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions());
    }
  }
}

TEST_F(DatabaseTest, UiThreadKeepsRunningWhileWorkerIsBusy) {
  auto db = open();
  std::binary_semaphore release{0};
  int ticks = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Tests for exactly five because a binary semaphore holds at most one permit, and releasing it
    // again while full is undefined behaviour.
    if (++ticks == 5) release.release();
  });
  timer.start();

  std::thread::id jobThread;
  // The job holds the worker until the UI thread's timer has ticked five times.
  auto blocked = db->read([&](Connection&) {
    jobThread = std::this_thread::get_id();
    // The timeout turns a blocked UI thread into a failed test instead of a hang: with no ticks,
    // try_acquire_for returns false and the expectation below fails.
    return release.try_acquire_for(std::chrono::seconds(10));
  });
  EXPECT_FALSE(blocked.isReady());
  EXPECT_TRUE(ivrelt::test::run(std::move(blocked)));
  EXPECT_GE(ticks, 5);
  EXPECT_NE(jobThread, std::this_thread::get_id());

  QThread* ui = QThread::currentThread();
  // The coroutine reaches db through the closure, so the lambda is a named local that outlives the
  // suspended task.
  auto resumedOn = [&]() -> QCoro::Task<QThread*> {
    co_await db->read([](Connection& c) { return countItems(c); });
    co_return QThread::currentThread();
  };
  EXPECT_EQ(ivrelt::test::run(resumedOn()), ui);
}

TEST_F(DatabaseTest, AWriteWaitsForAnotherConnectionsBriefLockInsteadOfFailing) {
  auto db = open();
  ivrelt::test::run(insert(*db, QStringLiteral("tea"), 1));
  test::RawSqlite other(path());
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write statement.
  other.exec("BEGIN IMMEDIATE");
  // The COMMIT fires from this thread's event loop while the insert is pending, so it depends on
  // the lock wait happening on the worker.
  QTimer::singleShot(50, [&] { other.exec("COMMIT"); });
  EXPECT_NO_THROW(ivrelt::test::run(insert(*db, QStringLiteral("milk"), 2)));
  EXPECT_EQ(other.integer("SELECT count(*) FROM items"), 2);
}

TEST_F(DatabaseTest, JobsRunAndCompleteInArrivalOrder) {
  auto db = open();
  std::vector<int> ran;        // appended on the worker, one job at a time
  std::vector<int> completed;  // appended on the UI thread
  // The index is a parameter and is therefore copied into each coroutine's frame, while the two
  // vectors are shared by reference and must outlive the tasks.
  auto job = [&](int i) -> QCoro::Task<> {
    co_await db->write(items, [&ran, i](Connection& c) {
      ran.push_back(i);
      upsert(c, itemsTable, {{"name", QString::number(i)}, {"qty", std::int64_t{i}}});
    });
    completed.push_back(i);
  };
  std::vector<QCoro::Task<>> tasks;
  // All twenty jobs are started before the first is waited for, so they can queue up behind one
  // another.
  for (int i = 0; i < 20; ++i) tasks.push_back(job(i));
  for (auto& t : tasks) ivrelt::test::run(std::move(t));

  std::vector<int> expected(20);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(completed, expected);
}

TEST_F(DatabaseTest, ChangeNoticesFollowCommittedChangesOnly) {
  auto db = open();
  std::vector<QStringList> notices;
  QObject::connect(db.get(), &Database::tablesChanged, [&](const QStringList& tables) { notices.push_back(tables); });

  ivrelt::test::run(insert(*db, QStringLiteral("a"), 1));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], items);

  // A transaction that fails part-way keeps nothing and tells nobody.
  auto failing = db->write(items, [](Connection& c) {
    // The upsert succeeds before the throw, so the row "b" exists until the rollback. The final
    // count of 1 shows that only "a" remained.
    c.transaction([&] {
      upsert(c, itemsTable, {{"name", QStringLiteral("b")}, {"qty", std::int64_t{2}}});
      throw std::runtime_error("stop");
    });
  });
  EXPECT_THROW(ivrelt::test::run(std::move(failing)), std::runtime_error);
  // Nor does a write that changed no row.
  ivrelt::test::run(db->write(items, [](Connection& c) {
    c.prepare("DELETE FROM items WHERE name = ?1").bind(1, QStringLiteral("missing")).run();
  }));
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(ivrelt::test::run(db->read([](Connection& c) { return countItems(c); })), 1);
}

TEST_F(DatabaseTest, OpeningFailureFailsEveryJobWithItsError) {
  // The path callback throws, yet the error is expected from the jobs, not from this constructor.
  // The second pass shows that a later job gets the same error as the first.
  Database db([]() -> QString { throw Error("no folder for the file"); }, Schema{1, {&itemsTable}});
  for (int i = 0; i < 2; ++i) {
    try {
      ivrelt::test::run(db.read([](Connection& c) { return countItems(c); }));
      ADD_FAILURE() << "the job ran";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "no folder for the file");
    }
  }
}

TEST_F(DatabaseTest, ValuesAreBoundNeverSpliced) {
  auto db = open();
  // Spliced into an INSERT, the quote and bracket would end the value list and the rest would run
  // as SQL. The Bengali text also checks that non-ASCII characters survive the round trip.
  const QString hostile = QStringLiteral("x'); DROP TABLE items; -- \"বাংলা\"");
  ivrelt::test::run(insert(*db, hostile, 3));
  auto names = ivrelt::test::run(db->read([](Connection& c) {
    QStringList out;
    auto stmt = c.prepare("SELECT name FROM items");
    while (stmt.step()) out << stmt.text(0);
    return out;
  }));
  EXPECT_EQ(names, QStringList{hostile});
}

// The engine reads a bound text where the statement keeps it: a parameter bound again, and the
// cached statement used again, must leave each run with its own texts.
TEST_F(DatabaseTest, ACachedStatementBoundAgainWritesEachRunsTexts) {
  auto db = open();
  // Covers a short text, a null string, non-ASCII text and a very long one. The null string must
  // behave as empty text: bound as SQL NULL, it would make the whole concatenation NULL, whereas
  // the expected stored value is "1".
  const QStringList names{QStringLiteral("first"), QString(), QStringLiteral("বাংলা"), QString(300000, u'z')};
  ivrelt::test::run(db->write(items, [names](Connection& c) {
    for (qsizetype i = 0; i < names.size(); ++i) {
      c.prepare("INSERT INTO items(name, qty) VALUES(?1 || ?3, ?2)")
          .bind(1, QStringLiteral("replaced before the run"))
          .bind(1, names[i])
          .bind(2, std::int64_t(i))
          .bind(3, QString::number(i))
          .run();
    }
  }));
  const QStringList stored = ivrelt::test::run(db->read([](Connection& c) {
    QStringList out;
    // The qty column holds the loop index, so sorting by it lines the rows up with names.
    auto stmt = c.prepare("SELECT name FROM items ORDER BY qty");
    while (stmt.step()) out << stmt.text(0);
    return out;
  }));
  ASSERT_EQ(stored.size(), names.size());
  for (qsizetype i = 0; i < names.size(); ++i) EXPECT_EQ(stored[i], names[i] + QString::number(i)) << i;
}

// A stored catalogue is megabytes of text: writing and reading it back must not leave the
// connection holding as many pages as the engine would by default.
TEST_F(DatabaseTest, ThePageCacheStaysWithinItsBoundOverRowsOfMegabytes) {
  auto db = open();
  const QString text(64 * 1024, u'x');
  // The number in front keeps the names distinct, giving 40 separate rows. It also makes the total
  // length 40 * 65536 plus 70 digits, which is why the check below can be strictly greater.
  for (int i = 0; i < 40; ++i) ivrelt::test::run(insert(*db, QString::number(i) + text, i));
  const auto cached = ivrelt::test::run(db->read([](Connection& c) {
    qsizetype total = 0;
    auto stmt = c.prepare("SELECT name FROM items");
    while (stmt.step()) total += stmt.text(0).size();
    // The cache is measured in the same job, straight after the scan has pulled the rows through
    // it.
    return std::pair(total, c.pageCacheBytes());
  }));
  EXPECT_GT(cached.first, 40 * text.size());
  EXPECT_GT(cached.second, 0);
  // The limit is in KiB, so it is scaled to bytes, with a quarter on top as leeway.
  EXPECT_LE(cached.second, std::int64_t(Database::kPageCacheKib) * 1024 * 5 / 4);
}

TEST_F(DatabaseTest, CachedStatementCanRunInsideItsOwnLoop) {
  auto db = open();
  ivrelt::test::run(insert(*db, QStringLiteral("a"), 1));
  ivrelt::test::run(insert(*db, QStringLiteral("b"), 2));
  const char* sql = "SELECT name, qty FROM items ORDER BY name";
  auto pairs = ivrelt::test::run(db->read([sql](Connection& c) {
    QStringList out;
    auto outer = c.prepare(sql);
    while (outer.step()) {
      // The same SQL is prepared while outer is mid-scan. If both shared one cursor, the inner
      // loop would use up the outer rows. With separate ones, row "a" with qty 1 sees two inner
      // rows and gives "a1/2".
      auto inner = c.prepare(sql);
      int innerRows = 0;
      while (inner.step()) ++innerRows;
      out << outer.text(0) + QString::number(outer.integer(1)) + "/" + QString::number(innerRows);
    }
    return out;
  }));
  EXPECT_EQ(pairs, (QStringList{"a1/2", "b2/2"}));
}

TEST_F(DatabaseTest, ClosingFinishesQueuedWritesAndResumesTheirCallers) {
  auto db = open();
  std::vector<QCoro::Task<>> pending;
  for (int i = 0; i < 5; ++i) pending.push_back(insert(*db, QString::number(i), i));
  // No event loop runs between this and the isReady checks, so the destructor itself must drain
  // the queue and resume the waiting coroutines.
  db.reset();
  for (auto& t : pending) EXPECT_TRUE(t.isReady());

  // Counting through a fresh connection shows that the five rows reached the file, not just that
  // the tasks finished.
  test::RawSqlite raw(path());
  EXPECT_EQ(raw.integer("SELECT count(*) FROM items"), 5);
}

}  // namespace
}  // namespace ivrelt::db
