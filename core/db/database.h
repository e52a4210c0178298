#pragma once
// The database: one SQLite connection owned by one background thread that runs jobs one at a
// time in the order they arrive. Callers on the owning (UI) thread co_await a job and are
// resumed on that thread; they never block on the database.
//
// Query streams: watch() is a QCoro::AsyncGenerator. Its first element is the query's result
// when the consumer awaits begin(); after that, each `co_await ++it` waits until a write made
// through this Database has changed one of the watched tables, then re-runs the query. A change
// that lands while the consumer is busy with an element is not lost: the next ++it re-runs at
// once. Several changes in a row may be folded into one re-run. Once the Database is gone, the
// stream fails with Error. A stop requested on its token ends the stream (at once when it waits
// for a change; after the answer when a query runs). Changes made to the file by other means
// are not seen.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/db/connection.h"
#include "core/db/table.h"

namespace ivrelt::db {

// How a write is committed: `full` syncs the commit to the disk before it counts as done (it
// survives a power cut); `normal` relies on the write-ahead log.
enum class Durability { normal, full };

// The tables of a schema version, created in order in a new file (version 0).
struct Schema {
  int version = 1;
  std::vector<const Table*> tables;
};

class Database;

namespace detail {

struct JobState {
  std::coroutine_handle<> waiter;  // touched on the owning thread only
  bool abandoned = false;          // the awaiting frame was destroyed before the answer came
  std::exception_ptr error;
};

template <typename R>
using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

template <typename R>
struct TypedJobState : JobState {
  std::optional<Stored<R>> result;
};

// One job, awaited with `co_await job`. Awaiting it directly (not through a Task) is safe for a
// frame that may be destroyed while suspended, as a watching generator can be: the answer is
// then dropped. Keep it a named local of the awaiting frame.
template <typename R>
class JobAwaitable {
 public:
  JobAwaitable(QPointer<Database> db, std::function<R(Connection&)> body, QStringList tables, Durability durability)
      : db_(std::move(db)),
        body_(std::move(body)),
        tables_(std::move(tables)),
        durability_(durability),
        state_(std::make_shared<TypedJobState<R>>()) {}
  JobAwaitable(const JobAwaitable&) = delete;
  JobAwaitable& operator=(const JobAwaitable&) = delete;
  ~JobAwaitable() { state_->abandoned = true; }

  struct Awaiter {
    JobAwaitable* job;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) { return job->start(handle); }
    R await_resume() { return job->take(); }
  };
  Awaiter operator co_await() { return Awaiter{this}; }

 private:
  // False when the job could not be queued; the coroutine then goes on at once.
  bool start(std::coroutine_handle<> handle);
  R take() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<R>) return std::move(*state_->result);
  }

  QPointer<Database> db_;
  std::function<R(Connection&)> body_;
  QStringList tables_;
  Durability durability_;
  std::shared_ptr<TypedJobState<R>> state_;
};

// Lives in a watching generator's frame: remembers that a watched table changed and wakes the
// generator when it waits for that.
class ChangeListener : public QObject {
 public:
  ChangeListener(Database* db, QStringList tables);
  ~ChangeListener() override;

  bool changed = false;
  bool closed = false;   // the database went away
  bool stopped = false;  // the watcher is no longer wanted

  struct Awaiter {
    ChangeListener* listener;
    bool await_ready() const noexcept { return listener->changed || listener->closed || listener->stopped; }
    void await_suspend(std::coroutine_handle<> h) noexcept { listener->waiter_ = h; }
    void await_resume() const noexcept {}
  };
  Awaiter nextChange() { return Awaiter{this}; }
  void stop();

 private:
  void wake();
  QPointer<Database> db_;
  std::coroutine_handle<> waiter_;
  bool wakePosted_ = false;
};

}  // namespace detail

class Database : public QObject {
  Q_OBJECT

 public:
  // The most the connection's page cache holds, in KiB.
  static constexpr int kPageCacheKib = 512;

  // Starts the worker at once; it resolves the path (which may move files, so it runs there),
  // opens the file and brings its schema to `schema.version`. A failure there fails every job.
  Database(std::function<QString()> resolvePath, Schema schema, QObject* parent = nullptr);
  // Finishes the jobs already queued, closes the connection and resumes their callers.
  ~Database() override;
  // The same, while the object stays: later jobs fail with "the database is closed". For a
  // program that ends without destroying its database, so that nothing queued is lost at exit.
  void close();

  // A job that only reads.
  template <typename F>
  auto read(F query) -> QCoro::Task<std::invoke_result_t<F&, Connection&>> {
    using R = std::invoke_result_t<F&, Connection&>;
    detail::JobAwaitable<R> job(this, std::function<R(Connection&)>(std::move(query)), {}, Durability::normal);
    co_return co_await job;
  }

  // A job that writes to `tables`; when it changed any row, watchers of those tables re-run.
  template <typename F>
  auto write(QStringList tables, F change, Durability durability = Durability::normal)
      -> QCoro::Task<std::invoke_result_t<F&, Connection&>> {
    using R = std::invoke_result_t<F&, Connection&>;
    detail::JobAwaitable<R> job(this, std::function<R(Connection&)>(std::move(change)), std::move(tables), durability);
    co_return co_await job;
  }

  // The query's result now and again after each change to `tables` (see the file's header).
  template <typename T>
  QCoro::AsyncGenerator<T> watch(QStringList tables, std::function<T(Connection&)> query, std::stop_token stop = {});
  // The streams of watch() not yet ended.
  int activeWatches() const { return activeWatches_; }

 Q_SIGNALS:
  // Emitted on the owning thread after a write through this Database changed rows.
  void tablesChanged(const QStringList& tables);

 private:
  template <typename R>
  friend class detail::JobAwaitable;
  friend class detail::ChangeListener;

  // Queues a job; false when the database is closed (the state then holds the error).
  bool submit(std::shared_ptr<detail::JobState> state, std::function<void(Connection&)> body, QStringList tables,
              Durability durability);
  void workerLoop(std::function<QString()> resolvePath, Schema schema);
  void openConnection(const std::function<QString()>& resolvePath, const Schema& schema);
  void runJob(const std::shared_ptr<detail::JobState>& state, const std::function<void(Connection&)>& body,
              const QStringList& tables, Durability durability);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;

  // Worker-thread state.
  std::unique_ptr<Connection> connection_;
  std::exception_ptr openError_;

  std::thread worker_;
  int activeWatches_ = 0;  // owning thread only
};

template <typename R>
bool detail::JobAwaitable<R>::start(std::coroutine_handle<> handle) {
  state_->waiter = handle;
  if (!db_) {
    state_->error = std::make_exception_ptr(Error("the database is closed"));
    return false;
  }
  auto state = state_;
  auto body = std::move(body_);
  std::function<void(Connection&)> run = [state, body](Connection& c) {
    if constexpr (std::is_void_v<R>) {
      body(c);
      state->result.emplace();
    } else {
      state->result.emplace(body(c));
    }
  };
  return db_->submit(state_, std::move(run), tables_, durability_);
}

template <typename T>
QCoro::AsyncGenerator<T> Database::watch(QStringList tables, std::function<T(Connection&)> query,
                                         std::stop_token stop) {
  QPointer<Database> self(this);
  detail::ChangeListener listener(this, tables);
  // Without it a watcher nobody reads any more waits for the next change, holding its frame
  // (and whatever its consumer's frame holds) until then.
  std::stop_callback onStop(stop, [&listener] { listener.stop(); });
  for (;;) {
    if (listener.stopped) co_return;
    if (listener.closed || !self) throw Error("the database is closed");
    detail::JobAwaitable<T> job(self, query, {}, Durability::normal);
    T value = co_await job;
    if (listener.stopped) co_return;
    // Notices that came before the answer are of writes that ran before the query.
    listener.changed = false;
    co_yield value;
    co_await listener.nextChange();
  }
}

}  // namespace ivrelt::db
