#pragma once
// A list the service pages, shown a page at a time and grown with "load more": the first page
// from the local cache at once, then a quiet refresh; more pages appended without repeating a
// row; one row patched in place after a write; the list kept for a while after its screen left.
//
// An area derives one list per query and declares a family of it:
//
//   class OrdersList : public PagedList<api::AppOrderRowDto> {
//    public:
//     explicit OrdersList(OrdersQuery query) : query_(std::move(query)) {}
//    protected:
//     QCoro::Task<Page> fetch(int page) override;               // through apiCall, at ref()
//     QString idOf(const api::AppOrderRowDto& row) const override { return row.id; }
//   };
//   const Family<NotifierProvider<OrdersList>, OrdersQuery> ordersListProvider{"ordersListProvider",
//                                                                             Lifetime::autoDispose};
//
// Every answer is checked against the list's generation: a refresh starts a new one, so a next
// page asked for before it is dropped, and an append goes onto the rows as they are when it
// lands. A failed refresh keeps the rows and sets `problem`; a failed cache write is not a
// failure of the page.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/json.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/format/page_count.h"
#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Qt timers for the lists' keep-alive and queued refresh; tests put a fake clock here.
extern const Provider<std::shared_ptr<Scheduler>> listSchedulerProvider;

// How long a list outlives its last screen, so that coming back soon costs no request.
inline constexpr std::chrono::milliseconds kListKeepAlive{180'000};

// One page as the service sent it.
template <class Row>
struct ListPage {
  std::vector<Row> rows;
  std::int64_t total = 0;
  std::int64_t limit = 0;
  int page = 1;
  // The service's own word on a further page, where it sends one; else total / limit decide.
  std::optional<bool> hasNext = std::nullopt;
};

template <class Row>
struct PagedRows {
  std::vector<Row> rows;
  std::int64_t total = 0;
  int page = 0;  // the last page appended
  int pages = 1;
  // The rows came from the cache and the service has not answered yet (or its answer failed).
  bool fromCache = false;
  bool loadingMore = false;
  // Loading more pauses after a failure until the screen retries.
  bool loadMoreFailed = false;
  // The last refresh's failure, shown above the rows it kept; none after a good load.
  std::exception_ptr problem;
  std::uint64_t generation = 0;

  bool hasMore() const { return page < pages; }
  friend bool operator==(const PagedRows& a, const PagedRows& b) {
    return a.rows == b.rows && a.total == b.total && a.page == b.page && a.pages == b.pages &&
           a.fromCache == b.fromCache && a.loadingMore == b.loadingMore && a.loadMoreFailed == b.loadMoreFailed &&
           a.problem == b.problem && a.generation == b.generation;
  }
};

// Where a list keeps its first page.
struct ListCacheSpot {
  std::shared_ptr<AppDatabase> db;
  QString scope;
  QString key;
};

namespace list_detail {

// The cached row's JSON object, or nothing when it is missing, unreadable or the read failed.
QCoro::Task<std::optional<Json>> readCachedObject(ListCacheSpot spot);
// A failed write is logged and forgotten: the page was fetched, and only the next start misses it.
QCoro::Task<> writeCachedObject(ListCacheSpot spot, Json json);

}  // namespace list_detail

template <class Row>
class PagedList : public AsyncNotifier<PagedRows<Row>> {
 public:
  using Rows = PagedRows<Row>;
  using Page = ListPage<Row>;

  QCoro::Task<Rows> build() override {
    auto self = this->retain();
    ++generation_;
    holdAfterLastScreen();
    const std::optional<ListCacheSpot> spot = cacheSpot();
    if (spot) {
      const std::optional<Json> stored = co_await list_detail::readCachedObject(*spot);
      std::optional<Page> cached;
      if (stored) cached = decodeOrNone(*stored);
      if (cached && this->mounted()) {
        queueQuietRefresh();
        co_return rowsOf(std::move(*cached), true, generation_);
      }
    }
    Page page = co_await fetchAndStore(1);
    co_return rowsOf(std::move(page), false, generation_);
  }

  // Page 1 again, the rows shown meanwhile; on success the further pages go.
  QCoro::Task<> refresh() {
    auto self = this->retain();
    const std::uint64_t generation = ++generation_;
    std::exception_ptr problem;
    std::optional<Page> fetched;
    try {
      Page page = co_await fetchAndStore(1);
      fetched = std::move(page);
    } catch (const ApiProblem&) {
      problem = std::current_exception();
    }
    if (!this->mounted() || generation != generation_) co_return;
    if (fetched) {
      this->setData(rowsOf(std::move(*fetched), false, generation));
    } else if (const Rows* shown = this->state().valueOrPrevious(); shown != nullptr && !shown->rows.empty()) {
      this->setData(withProblem(*shown, problem, generation));
    }
  }

  // The next page onto the rows; nothing while one loads, on the last page, or after a failure
  // unless `retry`.
  QCoro::Task<> loadMore(bool retry = false) {
    auto self = this->retain();
    const Rows* shown = this->state().valueOrPrevious();
    if (shown == nullptr || shown->rows.empty() || !shown->hasMore() || shown->loadingMore ||
        (shown->loadMoreFailed && !retry)) {
      co_return;
    }
    const std::uint64_t generation = generation_;
    const int next = shown->page + 1;
    this->setData(busyLoadingMore(*shown));
    std::optional<Page> fetched;
    bool failed = false;
    try {
      Page page = co_await fetch(next);
      fetched = std::move(page);
    } catch (const ApiProblem&) {
      failed = true;
    }
    if (!this->mounted() || generation != generation_) co_return;
    const Rows* now = this->state().valueOrPrevious();
    if (now == nullptr) co_return;
    this->setData(failed ? moreFailed(*now) : appended(*now, std::move(*fetched)));
  }

  // A changed row takes its place; one that no longer belongs to the list (`keeps`) goes and the
  // total drops. A row not loaded does not join.
  void patch(const Row& row) {
    const Rows* shown = this->state().valueOrPrevious();
    if (shown == nullptr) return;
    const QString id = idOf(row);
    for (std::size_t i = 0; i < shown->rows.size(); ++i) {
      if (idOf(shown->rows[i]) != id) continue;
      Rows next = *shown;
      if (keeps(row)) {
        next.rows[i] = row;
      } else {
        next.rows.erase(next.rows.begin() + static_cast<std::ptrdiff_t>(i));
        next.total = std::max<std::int64_t>(0, next.total - 1);
      }
      this->setData(std::move(next));
      return;
    }
  }

  std::uint64_t generation() const { return generation_; }

 protected:
  // One page through apiCall; the providers it reads are at this->ref().
  virtual QCoro::Task<Page> fetch(int page) = 0;
  virtual QString idOf(const Row& row) const = 0;
  // Whether a patched row still belongs to this list's query.
  virtual bool keeps(const Row&) const { return true; }
  // Where the first page is cached; none (the default, and for a search) caches nothing.
  virtual std::optional<ListCacheSpot> cacheSpot() const { return std::nullopt; }
  // The cached page's JSON; both needed only with a cacheSpot. decode may throw.
  virtual Json encode(const Page&) const { return Json::object(); }
  virtual Page decode(const Json&) const { throw ApiProblem(ApiProblemKind::unknown); }
  // 0 disposes the list with its last screen.
  virtual std::chrono::milliseconds keepAliveFor() const { return kListKeepAlive; }

 private:
  static Rows rowsOf(Page page, bool fromCache, std::uint64_t generation) {
    Rows rows;
    rows.rows = std::move(page.rows);
    rows.total = page.total;
    rows.page = page.page;
    rows.pages = pagesOf(page);
    rows.fromCache = fromCache;
    rows.generation = generation;
    return rows;
  }
  static int pagesOf(const Page& page) {
    if (page.hasNext) return *page.hasNext ? page.page + 1 : page.page;
    return listPageCount(page.total, page.limit);
  }
  static Rows withProblem(Rows rows, std::exception_ptr problem, std::uint64_t generation) {
    rows.problem = std::move(problem);
    rows.loadingMore = false;
    rows.generation = generation;
    return rows;
  }
  static Rows busyLoadingMore(Rows rows) {
    rows.loadingMore = true;
    rows.loadMoreFailed = false;
    return rows;
  }
  static Rows moreFailed(Rows rows) {
    rows.loadingMore = false;
    rows.loadMoreFailed = true;
    return rows;
  }
  Rows appended(Rows rows, Page page) const {
    std::unordered_set<QString> ids;
    for (const Row& row : rows.rows) ids.insert(idOf(row));
    for (Row& row : page.rows) {
      if (ids.insert(idOf(row)).second) rows.rows.push_back(std::move(row));
    }
    rows.total = page.total;
    rows.page = page.page;
    rows.pages = pagesOf(page);
    rows.loadingMore = false;
    rows.problem = nullptr;
    return rows;
  }
  std::optional<Page> decodeOrNone(const Json& json) const {
    try {
      return decode(json);
    } catch (...) {
      // An entry this version cannot read is as good as none.
      return std::nullopt;
    }
  }

  QCoro::Task<Page> fetchAndStore(int page) {
    auto self = this->retain();
    Page fetched = co_await fetch(page);
    // A list rebuilt while the page was on its way has no ref to find its cache through.
    if (page != 1 || !this->mounted()) co_return fetched;
    const std::optional<ListCacheSpot> spot = cacheSpot();
    if (spot) co_await list_detail::writeCachedObject(*spot, encode(fetched));
    co_return fetched;
  }

  void queueQuietRefresh() {
    std::weak_ptr<NotifierBase> weak = this->weak_from_this();
    scheduler()->start(std::chrono::milliseconds(0), [weak] {
      if (auto self = std::static_pointer_cast<PagedList>(weak.lock()); self && self->mounted()) {
        runDetached(self->refresh());
      }
    });
  }

  // While a screen watches, the link holds the list; when the last goes, a timer lets it go.
  void holdAfterLastScreen() {
    const std::chrono::milliseconds period = keepAliveFor();
    if (period <= std::chrono::milliseconds(0)) return;
    auto state = std::make_shared<KeepState>();
    state->scheduler = scheduler();
    state->link = this->ref().keepAlive();
    this->ref().onCancel([state, period] {
      state->stopTimer();
      state->timer = state->scheduler->start(period, [state] {
        state->timer.reset();
        state->link = KeepAliveLink();
      });
    });
    this->ref().onResume([state] { state->stopTimer(); });
    this->ref().onDispose([state] {
      state->stopTimer();
      state->link = KeepAliveLink();
    });
  }

  std::shared_ptr<Scheduler> scheduler() const { return this->ref().read(listSchedulerProvider); }

  struct KeepState {
    std::shared_ptr<Scheduler> scheduler;
    KeepAliveLink link;
    std::optional<Scheduler::TimerId> timer;
    void stopTimer() {
      if (timer) scheduler->stop(*timer);
      timer.reset();
    }
  };

  std::uint64_t generation_ = 0;
};

}  // namespace ivrelt
