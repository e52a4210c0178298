#include "core/db/app_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <stop_token>

#include "core/db/db_error.h"
#include "raw_sqlite.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::spinUntil;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

QDateTime appDatabaseAt(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

QueuedSalesCompanion sale(const QString& id, const QString& tenant, qint64 createdAt,
                          const QString& payload = QStringLiteral(R"({"lines":[1]})")) {
  return QueuedSalesCompanion::insert(id, tenant, QStringLiteral("reg-1"), payload, appDatabaseAt(createdAt),
                                      QStringLiteral("1250.00"), QStringLiteral("Sale ") + id,
                                      QStringLiteral("pending"));
}

QStringList appDatabaseIds(const std::vector<QueuedSale>& sales) {
  QStringList out;
  for (const auto& s : sales) out << s.id;
  return out;
}

class AppDatabaseTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QString::fromLatin1("ivrelt_pos.sqlite")); }
  AppDatabase& db() {
    if (!db_) db_ = std::make_unique<AppDatabase>(path());
    return *db_;
  }
  // Closes the database so the file can be looked at or reopened.
  void close() { db_.reset(); }
  // A file laid out by hand before the program opens it.
  void prepareFile(const std::string& sql) {
    test::RawSqlite raw(path());
    raw.exec(sql);
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppDatabase> db_;
};

// The four tables as the file format fixes them.
const char* const appTablesSql =
    "CREATE TABLE IF NOT EXISTS cache_entries (scope TEXT NOT NULL, entry_key TEXT NOT NULL, "
    "json TEXT NOT NULL, saved_at INTEGER NOT NULL, PRIMARY KEY (scope, entry_key));"
    "CREATE TABLE IF NOT EXISTS prefs (pref_key TEXT NOT NULL, value TEXT NOT NULL, "
    "PRIMARY KEY (pref_key));"
    "CREATE TABLE IF NOT EXISTS till_entries (tenant_id TEXT NOT NULL, entry_key TEXT NOT NULL, "
    "json TEXT NOT NULL, saved_at INTEGER NOT NULL, PRIMARY KEY (tenant_id, entry_key));"
    "CREATE TABLE IF NOT EXISTS queued_sales (id TEXT NOT NULL, tenant_id TEXT NOT NULL, "
    "register_id TEXT NOT NULL, payload TEXT NOT NULL, created_at INTEGER NOT NULL, "
    "total TEXT NOT NULL, label TEXT NOT NULL, status TEXT NOT NULL, error TEXT, "
    "PRIMARY KEY (id));";

// ---- the file ----

TEST_F(AppDatabaseTest, NewFileGetsTheFourTablesInOrderAndVersion1) {
  ivrelt::test::run(db().pref(QStringLiteral("locale")));
  close();
  test::RawSqlite raw(path());
  EXPECT_EQ(raw.integer("PRAGMA user_version"), 1);
  EXPECT_EQ(raw.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                     "WHERE type = 'table' ORDER BY rowid)"),
            "cache_entries,prefs,till_entries,queued_sales");
  EXPECT_EQ(raw.text("SELECT group_concat(sql, ';') || ';' FROM (SELECT sql FROM sqlite_master "
                     "WHERE type = 'table' ORDER BY rowid)"),
            // SQLite keeps the statement without its "IF NOT EXISTS".
            QString::fromLatin1(appTablesSql).remove(QStringLiteral("IF NOT EXISTS ")).toStdString());
}

TEST_F(AppDatabaseTest, RefusesANewerSchemaVersionAndLeavesTheFileUnchanged) {
  prepareFile(std::string(appTablesSql) + "INSERT INTO prefs VALUES ('locale', 'en'); PRAGMA user_version = 2;");
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  for (int i = 0; i < 2; ++i) {
    try {
      ivrelt::test::run(db().pref(QStringLiteral("locale")));
      ADD_FAILURE() << "the newer file was opened";
    } catch (const db::SchemaVersionError& e) {
      EXPECT_EQ(e.found(), 2);
      EXPECT_THAT(e.what(), HasSubstr("schema version 2"));
    }
  }
  EXPECT_THROW(ivrelt::test::run(db().setPref(QStringLiteral("locale"), QStringLiteral("bn"))), db::SchemaVersionError);
  close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_FALSE(QFile::exists(path() + "-wal"));
}

TEST_F(AppDatabaseTest, ReadingANullWhereAValueIsRequiredFails) {
  // A damaged file: the same tables without their NOT NULL constraints, holding a NULL.
  prepareFile(
      "CREATE TABLE cache_entries (scope TEXT, entry_key TEXT, json TEXT, saved_at INTEGER, "
      "PRIMARY KEY (scope, entry_key));"
      "INSERT INTO cache_entries VALUES ('s1', 'k', NULL, 5); PRAGMA user_version = 1;");
  EXPECT_THROW(ivrelt::test::run(db().readJson(QStringLiteral("s1"), QStringLiteral("k"))), db::Error);
}

// ---- preferences, cache and till entries ----

TEST_F(AppDatabaseTest, PrefsInsertOverwriteAndDelete) {
  const QString key = QStringLiteral("printer");
  EXPECT_EQ(ivrelt::test::run(db().pref(key)), std::nullopt);
  ivrelt::test::run(db().setPref(key, std::nullopt));  // nothing to delete: no failure

  ivrelt::test::run(db().setPref(key, QStringLiteral("first")));
  const QString value = QStringLiteral(R"({"name":"ক্যাশ ' \" ; --"})");
  ivrelt::test::run(db().setPref(key, value));
  EXPECT_EQ(ivrelt::test::run(db().pref(key)), value);
  EXPECT_EQ(test::RawSqlite(path()).integer("SELECT count(*) FROM prefs"), 1);

  ivrelt::test::run(db().setPref(key, std::nullopt));
  EXPECT_EQ(ivrelt::test::run(db().pref(key)), std::nullopt);
}

TEST_F(AppDatabaseTest, CacheEntryKeepsItsTextAndDropsTheFractionOfItsTime) {
  const QString s = QStringLiteral("shop-1");
  const QString k = QStringLiteral("access");
  const auto now = QDateTime::fromMSecsSinceEpoch(1700000005750, Qt::UTC);
  ivrelt::test::run(db().writeJson(s, k, QStringLiteral(R"({"b":1,"a":[2.50,"x"]})"), now));
  auto first = ivrelt::test::run(db().readJson(s, k));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->json, QStringLiteral(R"({"b":1,"a":[2.50,"x"]})"));
  EXPECT_EQ(first->savedAt, appDatabaseAt(1700000005));
  EXPECT_EQ(first->savedAt.timeSpec(), Qt::LocalTime);

  const auto before = QDateTime::currentSecsSinceEpoch();
  ivrelt::test::run(db().writeJson(s, k, QStringLiteral("[]")));
  const auto after = QDateTime::currentSecsSinceEpoch();
  auto second = ivrelt::test::run(db().readJson(s, k));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->json, QStringLiteral("[]"));
  EXPECT_GE(second->savedAt.toSecsSinceEpoch(), before);
  EXPECT_LE(second->savedAt.toSecsSinceEpoch(), after);
  EXPECT_EQ(ivrelt::test::run(db().readJson(QStringLiteral("shop-2"), k)), std::nullopt);
  EXPECT_EQ(test::RawSqlite(path()).integer("SELECT count(*) FROM cache_entries"), 1);
}

TEST_F(AppDatabaseTest, TillEntriesWriteOverwriteAndDeletePerTenant) {
  const QString t1 = QStringLiteral("t1");
  const QString t2 = QStringLiteral("t2");
  const QString k = QStringLiteral("productView");
  ivrelt::test::run(db().tillWrite(t1, k, QStringLiteral("list")));
  ivrelt::test::run(db().tillWrite(t1, k, QStringLiteral("grid")));
  ivrelt::test::run(db().tillWrite(t2, k, QStringLiteral("list")));
  EXPECT_EQ(ivrelt::test::run(db().tillRead(t1, k))->json, QStringLiteral("grid"));

  ivrelt::test::run(db().tillWrite(t1, k, std::nullopt));
  EXPECT_EQ(ivrelt::test::run(db().tillRead(t1, k)), std::nullopt);
  EXPECT_EQ(ivrelt::test::run(db().tillRead(t2, k))->json, QStringLiteral("list"));
}

// The program never destroys its database and closes it as it ends: writes still queued then,
// as detached work leaves them, all reach the file, and nothing runs after it.
TEST_F(AppDatabaseTest, CloseFinishesEveryQueuedWriteAndRefusesLaterOnes) {
  const QString tenant = QStringLiteral("t1");
  std::vector<QCoro::Task<>> pending;  // started, never awaited
  for (int i = 0; i < 200; ++i) {
    pending.push_back(db().tillWrite(tenant, QStringLiteral("k%1").arg(i), QString::number(i)));
  }
  db().close();
  try {
    ivrelt::test::run(db().tillWrite(tenant, QStringLiteral("late"), QStringLiteral("x")));
    ADD_FAILURE() << "a write after close ran";
  } catch (const db::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("closed"));
  }
  pending.clear();
  close();
  for (int i = 0; i < 200; ++i) {
    const auto entry = ivrelt::test::run(db().tillRead(tenant, QStringLiteral("k%1").arg(i)));
    ASSERT_TRUE(entry.has_value()) << i;
    EXPECT_EQ(entry->json, QString::number(i));
  }
  EXPECT_EQ(ivrelt::test::run(db().tillRead(tenant, QStringLiteral("late"))), std::nullopt);
}

TEST_F(AppDatabaseTest, KeepOnlyShopKeepsTheUserAndThatShop) {
  for (const char* scope : {"_user", "shop-1", "shop-2", "shop-3"}) {
    ivrelt::test::run(db().writeJson(QString::fromLatin1(scope), QStringLiteral("k"), QStringLiteral("{}")));
  }
  ivrelt::test::run(db().keepOnlyShop(QStringLiteral("shop-2")));
  EXPECT_EQ(test::RawSqlite(path()).text(
                "SELECT group_concat(scope, ',') FROM (SELECT scope FROM cache_entries ORDER BY scope)"),
            "_user,shop-2");
}

TEST_F(AppDatabaseTest, WipeForSignOutKeepsDeviceStateHeldBillsAndQueuedSales) {
  ivrelt::test::run(db().writeJson(QStringLiteral("_user"), QStringLiteral("session"), QStringLiteral("{}")));
  ivrelt::test::run(db().writeJson(QStringLiteral("shop-1"), QStringLiteral("access"), QStringLiteral("{}")));
  ivrelt::test::run(db().setPref(QStringLiteral("lastShopId"), QStringLiteral("shop-1")));
  ivrelt::test::run(db().setPref(QStringLiteral("locale"), QStringLiteral("bn")));
  ivrelt::test::run(db().setPref(QStringLiteral("printer"), QStringLiteral("{}")));
  ivrelt::test::run(db().tillWrite(QStringLiteral("shop-1"), QStringLiteral("parked"), QStringLiteral("[]")));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s1"), QStringLiteral("shop-1"), 100)));

  ivrelt::test::run(db().wipeForSignOut());

  EXPECT_EQ(ivrelt::test::run(db().readJson(QStringLiteral("_user"), QStringLiteral("session"))), std::nullopt);
  EXPECT_EQ(ivrelt::test::run(db().readJson(QStringLiteral("shop-1"), QStringLiteral("access"))), std::nullopt);
  EXPECT_EQ(ivrelt::test::run(db().pref(QStringLiteral("lastShopId"))), std::nullopt);
  EXPECT_EQ(ivrelt::test::run(db().pref(QStringLiteral("locale"))), QStringLiteral("bn"));
  EXPECT_EQ(ivrelt::test::run(db().pref(QStringLiteral("printer"))), QStringLiteral("{}"));
  EXPECT_TRUE(ivrelt::test::run(db().tillRead(QStringLiteral("shop-1"), QStringLiteral("parked"))));
  EXPECT_EQ(ivrelt::test::run(db().queued(QStringLiteral("shop-1"))).size(), 1u);
}

// A start with no session stored clears the signed-out data each time: with nothing to clear,
// nothing may reach the file, or every start writes and the log grows until a checkpoint.
TEST_F(AppDatabaseTest, WipeForSignOutWithNothingStoredWritesNothing) {
  ivrelt::test::run(db().setPref(QStringLiteral("locale"), QStringLiteral("bn")));
  const QString log = path() + QStringLiteral("-wal");
  const qint64 before = QFileInfo(log).size();
  ASSERT_GT(before, 0);
  ivrelt::test::run(db().wipeForSignOut());
  ivrelt::test::run(db().forgetTillDevice());
  EXPECT_EQ(QFileInfo(log).size(), before);
  // And with something stored, it still goes.
  ivrelt::test::run(db().writeJson(QStringLiteral("_user"), QStringLiteral("session"), QStringLiteral("{}")));
  ivrelt::test::run(db().wipeForSignOut());
  EXPECT_EQ(ivrelt::test::run(db().readJson(QStringLiteral("_user"), QStringLiteral("session"))), std::nullopt);
}

TEST_F(AppDatabaseTest, WipeForSignOutIsAllOrNothing) {
  // The file refuses to delete the preference, after the cache delete has run.
  prepareFile(std::string(appTablesSql) +
              "CREATE TRIGGER keep_prefs BEFORE DELETE ON prefs BEGIN "
              "SELECT RAISE(ABORT, 'prefs are kept'); END;"
              "PRAGMA user_version = 1;");
  ivrelt::test::run(db().writeJson(QStringLiteral("_user"), QStringLiteral("session"), QStringLiteral("{}")));
  ivrelt::test::run(db().setPref(QStringLiteral("lastShopId"), QStringLiteral("shop-1")));

  EXPECT_THROW(ivrelt::test::run(db().wipeForSignOut()), db::Error);
  EXPECT_TRUE(ivrelt::test::run(db().readJson(QStringLiteral("_user"), QStringLiteral("session"))));
  EXPECT_EQ(ivrelt::test::run(db().pref(QStringLiteral("lastShopId"))), QStringLiteral("shop-1"));
}

TEST_F(AppDatabaseTest, ForgetTillDeviceMatchesItsKeysExactlyAndCaseSensitively) {
  const QStringList removed{"snapshot", "catalogue:reg-1", "catalogue:", "catalogue:R%_x"};
  const QStringList kept{"current",         "parked",    "favourites",       "register",
                         "productView",     "Snapshot",  "snapshot2",        "Catalogue:reg-1",
                         "CATALOGUE:reg-2", "catalogue", "xcatalogue:reg-1", "catalogue_reg-1"};
  for (const char* tenant : {"t1", "t2"}) {
    for (const auto& key : removed + kept) {
      ivrelt::test::run(db().tillWrite(QString::fromLatin1(tenant), key, QStringLiteral("{}")));
    }
  }
  ivrelt::test::run(db().forgetTillDevice());

  for (const char* tenant : {"t1", "t2"}) {
    for (const auto& key : removed) {
      EXPECT_FALSE(ivrelt::test::run(db().tillRead(QString::fromLatin1(tenant), key)))
          << tenant << " " << key.toStdString();
    }
    for (const auto& key : kept) {
      EXPECT_TRUE(ivrelt::test::run(db().tillRead(QString::fromLatin1(tenant), key)))
          << tenant << " " << key.toStdString();
    }
  }
}

// ---- queued sales ----

TEST_F(AppDatabaseTest, EnqueueOverAnExistingIdOverwritesAllButTheError) {
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s1"), QStringLiteral("t1"), 100)));
  ivrelt::test::run(db().markQueued(QStringLiteral("s1"), QStringLiteral("failed"), QStringLiteral("Out of stock")));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s1"), QStringLiteral("t1"), 200, QStringLiteral("{}"))));

  auto sales = ivrelt::test::run(db().queued(QStringLiteral("t1")));
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0], (QueuedSale{"s1", "t1", "reg-1", "{}", appDatabaseAt(200), "1250.00", "Sale s1", "pending",
                                  QStringLiteral("Out of stock")}));
}

TEST_F(AppDatabaseTest, MarkQueuedWritesTheErrorAlways) {
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s1"), QStringLiteral("t1"), 100)));
  ivrelt::test::run(db().markQueued(QStringLiteral("s1"), QStringLiteral("failed"), QStringLiteral("Refused")));
  EXPECT_EQ(ivrelt::test::run(db().queued(QStringLiteral("t1")))[0].error, QStringLiteral("Refused"));

  ivrelt::test::run(db().markQueued(QStringLiteral("s1"), QStringLiteral("pending")));
  auto sales = ivrelt::test::run(db().queued(QStringLiteral("t1")));
  EXPECT_EQ(sales[0].status, QStringLiteral("pending"));
  EXPECT_EQ(sales[0].error, std::nullopt);

  ivrelt::test::run(db().markQueued(QStringLiteral("nobody"), QStringLiteral("failed"), QStringLiteral("x")));
  EXPECT_EQ(ivrelt::test::run(db().queued(QStringLiteral("t1"))), sales);
}

TEST_F(AppDatabaseTest, QueuedListsATenantsSalesOldestFirst) {
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("c"), QStringLiteral("t1"), 300)));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("a"), QStringLiteral("t1"), 100)));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("other"), QStringLiteral("t2"), 50)));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("b"), QStringLiteral("t1"), 200)));
  ivrelt::test::run(db().markQueued(QStringLiteral("b"), QStringLiteral("failed"), QStringLiteral("no")));

  auto sales = ivrelt::test::run(db().queued(QStringLiteral("t1")));
  EXPECT_THAT(appDatabaseIds(sales), ElementsAre("a", "b", "c"));
  EXPECT_EQ(sales[0].createdAt, appDatabaseAt(100));

  ivrelt::test::run(db().dequeue(QStringLiteral("b")));
  EXPECT_THAT(appDatabaseIds(ivrelt::test::run(db().queued(QStringLiteral("t1")))), ElementsAre("a", "c"));
  EXPECT_TRUE(ivrelt::test::run(db().queued(QStringLiteral("t3"))).empty());
}

TEST_F(AppDatabaseTest, EnqueueRefusesARecordLackingARequiredField) {
  auto incomplete = sale(QStringLiteral("s1"), QStringLiteral("t1"), 100);
  incomplete.total.reset();
  try {
    ivrelt::test::run(db().enqueue(incomplete));
    ADD_FAILURE() << "the record was written";
  } catch (const db::VerificationError& e) {
    EXPECT_THAT(e.what(), HasSubstr("total"));
  }
  EXPECT_TRUE(ivrelt::test::run(db().queued(QStringLiteral("t1"))).empty());
}

QCoro::Task<> appDatabaseCollect(QCoro::AsyncGenerator<std::vector<QueuedSale>> stream, std::vector<QStringList>& out,
                                 std::size_t count) {
  auto it = co_await stream.begin();
  for (;;) {
    out.push_back(appDatabaseIds(*it));
    if (out.size() == count) co_return;
    co_await ++it;
  }
}

TEST_F(AppDatabaseTest, WatchQueuedEmitsAtOnceAndAfterEveryChange) {
  std::vector<QStringList> seen;
  auto watching = appDatabaseCollect(db().watchQueued(QStringLiteral("t1")), seen, 4);
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], QStringList{});

  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s1"), QStringLiteral("t1"), 100)));
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], QStringList{"s1"});

  // A change to another table does not wake the stream; the next sale does.
  ivrelt::test::run(db().setPref(QStringLiteral("locale"), QStringLiteral("en")));
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s0"), QStringLiteral("t1"), 50)));
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen[2], (QStringList{"s0", "s1"}));

  ivrelt::test::run(db().dequeue(QStringLiteral("s0")));
  ivrelt::test::run(db().dequeue(QStringLiteral("s1")));
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 4; }));
  ivrelt::test::run(std::move(watching));
  // Both deletes may fold into one re-run; the stream ends on the empty list either way.
  EXPECT_THAT(seen.back(), ::testing::IsEmpty());

  // The consumer has stopped; later changes reach nobody and break nothing.
  ivrelt::test::run(db().enqueue(sale(QStringLiteral("s2"), QStringLiteral("t1"), 100)));
  test::drainEvents();
}

QCoro::Task<> watchUntilItEnds(QCoro::AsyncGenerator<std::vector<QueuedSale>> stream, std::vector<QStringList>& out,
                               bool& ended) {
  for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) out.push_back(appDatabaseIds(*it));
  ended = true;
}

// A watcher nobody wants any more ends on its stop, wherever it is: no change of the table
// would come to wake it, and its frame holds whatever its consumer's frame holds.
TEST_F(AppDatabaseTest, AStopEndsTheWatchWhereverItIs) {
  enum class StopAt { beforeBegin, whileTheQueryRuns, whileItWaitsForAChange };
  struct Case {
    const char* name;
    StopAt at;
    std::size_t wantSeen;
  };
  const Case cases[] = {
      {"before it begins", StopAt::beforeBegin, 0},
      {"while its first query runs", StopAt::whileTheQueryRuns, 0},
      {"while it waits for a change", StopAt::whileItWaitsForAChange, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppDatabase db(dir_.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sqlite")));
    ivrelt::test::run(db.enqueue(sale(QStringLiteral("s1"), QStringLiteral("t1"), 100)));
    std::stop_source stop;
    std::vector<QStringList> seen;
    bool ended = false;
    if (c.at == StopAt::beforeBegin) stop.request_stop();
    auto watching = watchUntilItEnds(db.watchQueued(QStringLiteral("t1"), stop.get_token()), seen, ended);
    if (c.at == StopAt::whileTheQueryRuns) stop.request_stop();
    if (c.at == StopAt::whileItWaitsForAChange) {
      ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
      EXPECT_EQ(db.activeWatches(), 1);
      stop.request_stop();
    }
    ASSERT_TRUE(spinUntil([&] { return ended; })) << "the stream still waits";
    ivrelt::test::run(std::move(watching));
    EXPECT_EQ(seen.size(), c.wantSeen);
    EXPECT_EQ(db.activeWatches(), 0);
    // A change after the end reaches nobody.
    ivrelt::test::run(db.dequeue(QStringLiteral("s1")));
    test::drainEvents();
    EXPECT_EQ(seen.size(), c.wantSeen);
  }
}

TEST_F(AppDatabaseTest, ASaleSurvivesAProcessKilledRightAfterEnqueue) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(IVRELT_DB_CRASH_HELPER), {path(), QStringLiteral("sale-1")});
  ASSERT_TRUE(helper.waitForStarted(10000));
  QByteArray said;
  while (!said.contains('\n') && helper.waitForReadyRead(15000)) said += helper.readAllStandardOutput();
  ASSERT_EQ(said.trimmed(), "queued");
  helper.kill();
  ASSERT_TRUE(helper.waitForFinished(10000));
  EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

  auto sales = ivrelt::test::run(db().queued(QStringLiteral("t1")));
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0], (QueuedSale{"sale-1", "t1", "r1", R"({"lines":[]})", appDatabaseAt(1700000000), "1250.00",
                                  "Sale 1", "pending", std::nullopt}));
}

// ---- records ----

TEST(AppDatabaseRecords, TextFormsEqualityAndHash) {
  const QueuedSale a{"s1", "t1", "r1", "{}", appDatabaseAt(0), "5.00", "Sale", "pending", std::nullopt};
  QueuedSale b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  b.error = QStringLiteral("");
  EXPECT_NE(a, b);  // an empty error is not no error

  EXPECT_EQ(Pref({"locale", "bn"}).toString(), QStringLiteral("Pref(prefKey: locale, value: bn)"));
  QueuedSalesCompanion c;
  c.id = QStringLiteral("s1");
  c.error = std::optional<QString>();
  EXPECT_EQ(c.toString(), QStringLiteral("QueuedSalesCompanion(id: s1, tenantId: absent, registerId: absent, "
                                         "payload: absent, createdAt: absent, total: absent, label: absent, "
                                         "status: absent, error: null, rowid: absent)"));
  EXPECT_EQ(c.toJson().dump(), R"({"id":"s1","error":null})");
  EXPECT_EQ(a.toJson()["createdAt"], 0);
  EXPECT_NE(qHash(c), qHash(QueuedSalesCompanion{}));
}

}  // namespace
}  // namespace ivrelt
