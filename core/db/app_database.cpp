/*
 * Keeps four tables in one SQLite file and hands each operation to db::Database as a function to
 * run on its connection. Methods that change rows also name the tables they touch, which ties them
 * to the stream of watchQueued. Whole records are written through Present and db::upsert, so a
 * field the record lacks is left out of the statement; reads, deletes and the status update use
 * SQL written out here. Times go in and come out as epoch seconds.
 */
#include "core/db/app_database.h"

#include "core/db/database.h"
#include "core/db/database_file.h"
#include "core/db/table.h"

namespace ivrelt {

namespace {

using db::ColumnType;
using db::Connection;

// scope and entry_key together name a row, so the same entry key can be stored once under each
// scope.
const db::Table cacheEntriesTable{"cache_entries",
                                  {{"scope", "scope", ColumnType::text, true},
                                   {"entry_key", "entryKey", ColumnType::text, true},
                                   {"json", "json", ColumnType::text, true},
                                   {"saved_at", "savedAt", ColumnType::integer, true}},
                                  {"scope", "entry_key"}};

const db::Table prefsTable{
    "prefs",
    {{"pref_key", "prefKey", ColumnType::text, true}, {"value", "value", ColumnType::text, true}},
    {"pref_key"}};

// The same shape as cache_entries but in a table of its own, so keepOnlyShop and wipeForSignOut
// leave the till's entries alone.
const db::Table tillEntriesTable{"till_entries",
                                 {{"tenant_id", "tenantId", ColumnType::text, true},
                                  {"entry_key", "entryKey", ColumnType::text, true},
                                  {"json", "json", ColumnType::text, true},
                                  {"saved_at", "savedAt", ColumnType::integer, true}},
                                 {"tenant_id", "entry_key"}};

// error is the one column marked false here: a sale without an error holds NULL there, and
// readQueued reads it as an optional.
const db::Table queuedSalesTable{"queued_sales",
                                 {{"id", "id", ColumnType::text, true},
                                  {"tenant_id", "tenantId", ColumnType::text, true},
                                  {"register_id", "registerId", ColumnType::text, true},
                                  {"payload", "payload", ColumnType::text, true},
                                  {"created_at", "createdAt", ColumnType::integer, true},
                                  {"total", "total", ColumnType::text, true},
                                  {"label", "label", ColumnType::text, true},
                                  {"status", "status", ColumnType::text, true},
                                  {"error", "error", ColumnType::text, false}},
                                 {"id"}};

// The schema points at the tables instead of copying them, so they must stay objects that live as
// long as the program.
db::Schema appSchema() { return {1, {&cacheEntriesTable, &prefsTable, &tillEntriesTable, &queuedSalesTable}}; }

// Writes and the watch name their tables with these constants. A write to queued_sales that named
// another table would not be announced to watchQueued.
const QString cacheEntries = QStringLiteral("cache_entries");
const QString prefs = QStringLiteral("prefs");
const QString tillEntries = QStringLiteral("till_entries");
const QString queuedSales = QStringLiteral("queued_sales");

// The present fields of a write record, as columns.
class Present {
 public:
  template <typename T>
  Present& add(const char* column, const std::optional<T>& field) {
    // An empty field adds no assignment at all, which is different from assigning NULL.
    if (field) list_.push_back({column, value(*field)});
    return *this;
  }
  // Refers into this object. The write functions below use it on a temporary, which lives until
  // the upsert statement ends, so the list must not be kept beyond that call.
  const std::vector<db::Assignment>& list() const { return list_; }

 private:
  static db::SqlValue value(const QString& v) { return v; }
  static db::SqlValue value(const QDateTime& v) { return toEpochSeconds(v); }
  static db::SqlValue value(std::int64_t v) { return v; }
  // Serves a field that is optional twice: the outer level, tested in add, says whether the column
  // is written, and this inner one whether it gets a text or NULL.
  static db::SqlValue value(const std::optional<QString>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); }
  std::vector<db::Assignment> list_;
};

// rowid is SQLite's own row number and so is missing from the table definition. The methods here
// that build a record leave it empty, and SQLite then picks it for a new row.
void write(Connection& c, const CacheEntriesCompanion& r) {
  db::upsert(c, cacheEntriesTable,
             Present()
                 .add("scope", r.scope)
                 .add("entry_key", r.entryKey)
                 .add("json", r.json)
                 .add("saved_at", r.savedAt)
                 .add("rowid", r.rowId)
                 .list());
}

void write(Connection& c, const PrefsCompanion& r) {
  db::upsert(c, prefsTable, Present().add("pref_key", r.prefKey).add("value", r.value).add("rowid", r.rowId).list());
}

void write(Connection& c, const TillEntriesCompanion& r) {
  db::upsert(c, tillEntriesTable,
             Present()
                 .add("tenant_id", r.tenantId)
                 .add("entry_key", r.entryKey)
                 .add("json", r.json)
                 .add("saved_at", r.savedAt)
                 .add("rowid", r.rowId)
                 .list());
}

void write(Connection& c, const QueuedSalesCompanion& r) {
  db::upsert(c, queuedSalesTable,
             Present()
                 .add("id", r.id)
                 .add("tenant_id", r.tenantId)
                 .add("register_id", r.registerId)
                 .add("payload", r.payload)
                 .add("created_at", r.createdAt)
                 .add("total", r.total)
                 .add("label", r.label)
                 .add("status", r.status)
                 .add("error", r.error)
                 .add("rowid", r.rowId)
                 .list());
}

// Expects json as column 0 and saved_at as column 1, the order both callers select them in. One
// step is enough, since the full key matches at most one row.
std::optional<CachedJson> readCached(db::Statement& stmt) {
  if (!stmt.step()) return std::nullopt;
  return CachedJson{stmt.text(0), fromEpochSeconds(stmt.integer(1))};
}

// Shared by queued and watchQueued, so a single read and the stream list the sales in the same
// order.
std::vector<QueuedSale> readQueued(Connection& c, const QString& tenantId) {
  // The columns are read by position below, 0 to 8, so a change to this list must be matched
  // there. created_at holds whole seconds, so sales made within the same second tie and rowid
  // decides between them.
  auto stmt = c.prepare(
      "SELECT id, tenant_id, register_id, payload, created_at, total, label, status, error "
      "FROM queued_sales WHERE tenant_id = ?1 ORDER BY created_at ASC, rowid ASC");
  stmt.bind(1, tenantId);
  std::vector<QueuedSale> out;
  while (stmt.step()) {
    out.push_back(QueuedSale{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), fromEpochSeconds(stmt.integer(4)),
                             stmt.text(5), stmt.text(6), stmt.text(7), stmt.optionalText(8)});
  }
  return out;
}

}  // namespace

// The standard folders are looked up here, in the constructor; the file itself is resolved only
// when db::Database calls the function.
AppDatabase::AppDatabase()
    : db_(std::make_unique<db::Database>(
          [folders = DatabaseFolders::standard()] { return resolveDatabaseFile(folders); }, appSchema())) {}

AppDatabase::AppDatabase(const QString& path)
    : db_(std::make_unique<db::Database>([path] { return path; }, appSchema())) {}

// Defined here because the header only declares db::Database, and unique_ptr needs the complete
// type to delete it.
AppDatabase::~AppDatabase() = default;

void AppDatabase::close() { db_->close(); }

QCoro::Task<std::optional<QString>> AppDatabase::pref(const QString& key) {
  // The key is captured by value, as in the other methods: the function may run after the call has
  // returned, when the caller's string can be gone.
  return db_->read([key](Connection& c) -> std::optional<QString> {
    auto stmt = c.prepare("SELECT value FROM prefs WHERE pref_key = ?1");
    stmt.bind(1, key);
    if (!stmt.step()) return std::nullopt;
    return stmt.text(0);
  });
}

QCoro::Task<> AppDatabase::setPref(const QString& key, const std::optional<QString>& value) {
  return db_->write({prefs}, [key, value](Connection& c) {
    if (value) {
      write(c, PrefsCompanion{key, *value, std::nullopt});
    } else {
      c.prepare("DELETE FROM prefs WHERE pref_key = ?1").bind(1, key).run();
    }
  });
}

QCoro::Task<std::optional<CachedJson>> AppDatabase::readJson(const QString& scope, const QString& key) {
  return db_->read([scope, key](Connection& c) {
    auto stmt = c.prepare("SELECT json, saved_at FROM cache_entries WHERE scope = ?1 AND entry_key = ?2");
    stmt.bindAll(scope, key);
    return readCached(stmt);
  });
}

QCoro::Task<> AppDatabase::writeJson(const QString& scope, const QString& key, const QString& json,
                                     const std::optional<QDateTime>& now) {
  // Settled before the write is queued, so a write that waits behind others still carries the time
  // of the call.
  const QDateTime savedAt = now.value_or(QDateTime::currentDateTime());
  return db_->write({cacheEntries}, [scope, key, json, savedAt](Connection& c) {
    write(c, CacheEntriesCompanion{scope, key, json, savedAt, std::nullopt});
  });
}

QCoro::Task<> AppDatabase::keepOnlyShop(const QString& shopId) {
  return db_->write({cacheEntries}, [shopId](Connection& c) {
    // With rows under "_user", "A" and "B" and shop "A" kept, only those of "B" go.
    c.prepare("DELETE FROM cache_entries WHERE scope <> '_user' AND scope <> ?1").bind(1, shopId).run();
  });
}

// Till entries and queued sales are not touched, so sales still waiting in the queue survive a
// sign-out, as do the preferences other than lastShopId.
QCoro::Task<> AppDatabase::wipeForSignOut() {
  return db_->write({cacheEntries, prefs}, [](Connection& c) {
    // Both deletes take effect or neither does, so a failure between them cannot leave the cache
    // empty with the last shop still remembered.
    c.transaction([&] {
      // Emptying a whole table rewrites its root pages even when it holds no row, and with no
      // session stored this runs at every start: the file is written only when a row goes.
      bool cached = false;
      {
        // EXISTS stops at the first row, so the test costs no more for a large cache. The inner
        // block destroys this statement before the delete is prepared.
        auto any = c.prepare("SELECT EXISTS (SELECT 1 FROM cache_entries)");
        cached = any.step() && any.integer(0) != 0;
      }
      if (cached) c.prepare("DELETE FROM cache_entries").run();
      // Needs no such test: a delete with a condition that matches no row changes no page.
      c.prepare("DELETE FROM prefs WHERE pref_key = 'lastShopId'").run();
    });
  });
}

QCoro::Task<> AppDatabase::forgetTillDevice() {
  // "catalogue:" is ten characters long, so the first ten are compared with it: "catalogue:7"
  // goes, while "Catalogue:7" and a bare "catalogue" stay. Entries under other keys are kept for
  // every tenant.
  return db_->write({tillEntries}, [](Connection& c) {
    // Not LIKE: it ignores ASCII case, and these keys are exact.
    c.prepare(
         "DELETE FROM till_entries "
         "WHERE substr(entry_key, 1, 10) = 'catalogue:' OR entry_key = 'snapshot'")
        .run();
  });
}

QCoro::Task<std::optional<CachedJson>> AppDatabase::tillRead(const QString& tenantId, const QString& key) {
  return db_->read([tenantId, key](Connection& c) {
    auto stmt = c.prepare("SELECT json, saved_at FROM till_entries WHERE tenant_id = ?1 AND entry_key = ?2");
    stmt.bindAll(tenantId, key);
    return readCached(stmt);
  });
}

QCoro::Task<> AppDatabase::tillWrite(const QString& tenantId, const QString& key, const std::optional<QString>& json) {
  const QDateTime savedAt = QDateTime::currentDateTime();
  return db_->write({tillEntries}, [tenantId, key, json, savedAt](Connection& c) {
    if (json) {
      write(c, TillEntriesCompanion{tenantId, key, *json, savedAt, std::nullopt});
    } else {
      c.prepare("DELETE FROM till_entries WHERE tenant_id = ?1 AND entry_key = ?2").bindAll(tenantId, key).run();
    }
  });
}

QCoro::Task<> AppDatabase::tillWriteRendered(const QString& tenantId, const QString& key,
                                             std::function<std::optional<QString>()> render) {
  // Taken at the call, while render runs later inside the write, so saved_at can be earlier than
  // the moment the text was made.
  const QDateTime savedAt = QDateTime::currentDateTime();
  return db_->write({tillEntries}, [tenantId, key, render = std::move(render), savedAt](Connection& c) {
    // Nothing from render deletes the row, so a caller can decide as late as the write itself that
    // there is no text to keep.
    if (const std::optional<QString> json = render()) {
      write(c, TillEntriesCompanion{tenantId, key, *json, savedAt, std::nullopt});
    } else {
      c.prepare("DELETE FROM till_entries WHERE tenant_id = ?1 AND entry_key = ?2").bindAll(tenantId, key).run();
    }
  });
}

// The queue holds sales the cashier was told are safe: its commits are synced to the disk.

QCoro::Task<> AppDatabase::enqueue(const QueuedSalesCompanion& sale) {
  // The id is the key, so queueing the same sale again updates its row and does not add a second
  // one.
  return db_->write(
      {queuedSales}, [sale](Connection& c) { write(c, sale); }, db::Durability::full);
}

QCoro::Task<> AppDatabase::dequeue(const QString& id) {
  // An id that is not in the queue matches no row, so removing a sale twice is no error.
  return db_->write(
      {queuedSales}, [id](Connection& c) { c.prepare("DELETE FROM queued_sales WHERE id = ?1").bind(1, id).run(); },
      db::Durability::full);
}

QCoro::Task<> AppDatabase::markQueued(const QString& id, const QString& status, const std::optional<QString>& error) {
  return db_->write(
      {queuedSales},
      [id, status, error](Connection& c) {
        // An update and not an upsert: a sale already dequeued is not brought back by a late
        // status. The parameters are bound by number, so id comes first although ?1 stands last in
        // the text.
        c.prepare("UPDATE queued_sales SET status = ?2, error = ?3 WHERE id = ?1").bindAll(id, status, error).run();
      },
      db::Durability::full);
}

QCoro::Task<std::vector<QueuedSale>> AppDatabase::queued(const QString& tenantId) {
  return db_->read([tenantId](Connection& c) { return readQueued(c, tenantId); });
}

QCoro::AsyncGenerator<std::vector<QueuedSale>> AppDatabase::watchQueued(const QString& tenantId, std::stop_token stop) {
  // Each change runs the whole query again, so the stream gives full lists and not differences.
  // The set names the table, not the tenant, so a change to another tenant's sales counts too.
  return db_->watch<std::vector<QueuedSale>>(
      {queuedSales}, [tenantId](Connection& c) { return readQueued(c, tenantId); }, std::move(stop));
}

int AppDatabase::activeWatches() const { return db_->activeWatches(); }

}  // namespace ivrelt
