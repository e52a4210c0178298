#pragma once
// The inbox's shared state: the thread list of one view and search, its counters, one thread's
// detail and message history, the assignees, the saved replies, and the tick that tells every
// thread list to merge its first page again. Freshness comes from live "threads" events, the
// tick and invalidation; nothing is kept on this computer.
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/api/generated/models/threads.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The key of a thread list; `q` as the screen trimmed it.
struct ThreadsKey {
  QString q;
  api::ThreadView view = api::ThreadView::all;
  friend bool operator==(const ThreadsKey&, const ThreadsKey&) = default;
};
size_t qHash(const ThreadsKey& key, size_t seed = 0) noexcept;

// A search is sent from this many characters on; shorter text lists the whole view.
inline constexpr int kThreadSearchMin = 2;

struct ThreadsState {
  std::vector<api::ThreadDto> rows;
  std::optional<QString> nextCursor;  // none: no further page
  bool loadingMore = false;
  bool loadMoreFailed = false;
  friend bool operator==(const ThreadsState&, const ThreadsState&) = default;
};

// The fresh first page in server order, then the rows held whose ids it does not name.
std::vector<api::ThreadDto> mergeThreadHead(const std::vector<api::ThreadDto>& fresh,
                                            const std::vector<api::ThreadDto>& held);

class ThreadsController : public AsyncNotifier<ThreadsState> {
 public:
  explicit ThreadsController(ThreadsKey key) : key_(std::move(key)) {}
  const ThreadsKey& key() const { return key_; }

  QCoro::Task<ThreadsState> build() override;
  // The next page onto the rows; nothing without a settled list or cursor, while one loads, or
  // after a failure unless `retry`. Never fails: a failure is recorded in the state.
  QCoro::Task<> loadMore(bool retry = false);
  // The first page again, merged in front; the paging position stays. Failures are ignored.
  QCoro::Task<> refreshHead();

 private:
  QCoro::Task<api::ThreadPageDto> page(std::optional<QString> cursor);
  const ThreadsState* settled() const;

  ThreadsKey key_;
};

struct MessagesState {
  std::vector<api::ThreadMessageDto> messages;  // newest first
  bool hasMore = false;                         // older messages exist
  bool loadingMore = false;
  // The last earlier page failed; older messages are still there to ask for again.
  bool loadMoreFailed = false;
  friend bool operator==(const MessagesState&, const MessagesState&) = default;
};

class MessagesController : public AsyncNotifier<MessagesState> {
 public:
  explicit MessagesController(QString threadId) : threadId_(std::move(threadId)) {}

  QCoro::Task<MessagesState> build() override;
  // The page older than the oldest message held; nothing while one loads, at the start of the
  // history, for an empty one, or after a failure unless `retry`. Never fails.
  QCoro::Task<> loadEarlier(bool retry = false);
  // The newest page again, merged in front; `hasMore` stays. Failures are ignored.
  QCoro::Task<> refreshHead();

 private:
  const MessagesState* settled() const;

  QString threadId_;
};

// Counts up; every change makes every live thread list refresh its head.
class ThreadsTick : public Notifier<int> {
 public:
  int build() override { return 0; }
  void bump() { setState(state() + 1); }
};

extern const Family<NotifierProvider<ThreadsController>, ThreadsKey> threadsProvider;
extern const Family<NotifierProvider<MessagesController>, QString> messagesProvider;
extern const NotifierProvider<ThreadsTick> threadsTickProvider;
// Fetched again on each live "threads" event while watched, and for a new shop.
extern const FutureProvider<api::ThreadCountsDto> threadCountsProvider;
extern const Family<FutureProvider<api::ThreadDetailDto>, QString> threadDetailProvider;
// The members a thread may be assigned to; the list and the pane both read it.
extern const FutureProvider<std::vector<api::AssigneeDto>> assigneesProvider;
// In the service's order.
extern const FutureProvider<std::vector<api::SavedReplyDto>> savedRepliesProvider;

}  // namespace ivrelt
