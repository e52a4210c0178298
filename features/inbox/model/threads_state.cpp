/*
 * Loads the inbox page by page and keeps the pages held current while the server's data moves.
 * Both controllers work alike: build() sets up the listeners and fetches the first page,
 * loadMore() or loadEarlier() appends at the far end, and refreshHead() merges a new first page in
 * front. These calls can overlap at their co_await, so each one checks mounted() and settled()
 * again afterwards and changes the state of that moment, not the one it started from. The fetch
 * functions below hold no paging state and rely on what they watch to be run again.
 */
#include "features/inbox/model/threads_state.h"

#include <QHashFunctions>

#include <memory>
#include <unordered_set>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/inbox/thread_requests.h"
#include "core/providers.h"
#include "core/sse/live_events_provider.h"
#include "features/inbox/model/live_refresh.h"

namespace ivrelt {

// Only the index of the view goes into the hash, while equality compares the whole key; equal keys
// therefore hash alike, as a hashed container requires.
size_t qHash(const ThreadsKey& key, size_t seed) noexcept { return qHashMulti(seed, key.q, key.view.index()); }

namespace {

// A row in both lists appears once, at its fresh place and with its fresh content: fresh [C, A]
// over held [A, B, C, D] gives [C, A, B, D]. A held row missing from the fresh page stays, so
// merging never removes an entry.
template <class Row>
std::vector<Row> freshThenHeld(const std::vector<Row>& fresh, const std::vector<Row>& held) {
  std::unordered_set<QString> ids;
  ids.reserve(fresh.size());
  for (const Row& row : fresh) ids.insert(row.id);
  std::vector<Row> out;
  out.reserve(fresh.size() + held.size());
  out.insert(out.end(), fresh.begin(), fresh.end());
  for (const Row& row : held) {
    if (!ids.contains(row.id)) out.push_back(row);
  }
  return out;
}

// A page appended to what is held now: rows already held (moved to the head by a refresh that
// finished meanwhile) stay where they are and are not listed twice.
template <class Row>
void appendNew(std::vector<Row>& held, std::vector<Row> page) {
  std::unordered_set<QString> ids;
  ids.reserve(held.size());
  for (const Row& row : held) ids.insert(row.id);
  for (Row& row : page) {
    // The set grows with the page, so a row repeated within the page is dropped too: held [A, B]
    // and page [B, C, C] give [A, B, C].
    if (ids.insert(row.id).second) held.push_back(std::move(row));
  }
}

// Every new state of the stream that carries a "threads" event, also one carried over while it
// reloads or failed, runs `run` on the notifier while it stands.
template <class N>
void refreshOnThreads(const Ref& ref, const std::weak_ptr<NotifierBase>& weak) {
  // The listener captures a weak pointer so that it does not keep the notifier alive itself. N
  // must be the notifier's real type, since the static cast does not check it.
  ref.listen(liveEventsProvider, [weak](const AsyncValue<LiveEvent>& state) {
    const LiveEvent* event = state.valueOrPrevious();
    if (event == nullptr || event->change != LiveChange::threads) return;
    if (auto self = std::static_pointer_cast<N>(weak.lock()); self && self->mounted()) {
      runDetached(self->refreshHead());
    }
  });
}

}  // namespace

std::vector<api::ThreadDto> mergeThreadHead(const std::vector<api::ThreadDto>& fresh,
                                            const std::vector<api::ThreadDto>& held) {
  return freshThenHeld(fresh, held);
}

// ---- the thread list

QCoro::Task<ThreadsState> ThreadsController::build() {
  auto self = retain();
  // The client is not used in this function, but the watch must stay: page() only reads the
  // provider and would not cause a rebuild.
  const std::shared_ptr<api::AppClient> client = ref().watch(apiProvider);
  const std::weak_ptr<NotifierBase> weak = weak_from_this();
  // A tick that comes while the list is still loading has no effect, because refreshHead() returns
  // when settled() is null.
  ref().listen(threadsTickProvider, [weak](const int&) {
    if (auto controller = std::static_pointer_cast<ThreadsController>(weak.lock());
        controller && controller->mounted()) {
      runDetached(controller->refreshHead());
    }
  });
  refreshOnThreads<ThreadsController>(ref(), weak);
  // An ApiProblem is not caught here, unlike in loadMore() and refreshHead(): without a first page
  // there are no rows to fall back on.
  api::ThreadPageDto first = co_await page(std::nullopt);
  ThreadsState state;
  state.rows = std::move(first.data);
  state.nextCursor = std::move(first.nextCursor);
  co_return state;
}

QCoro::Task<api::ThreadPageDto> ThreadsController::page(std::optional<QString> cursor) {
  // Read, not watched: a new client rebuilds this controller through build's watch.
  const std::shared_ptr<api::AppClient> client = ref().read(apiProvider);
  api::AppInboxThreadListQuery query;
  // Below the minimum the query field stays unset, so "a" sends the same request as an empty
  // search. The size counts UTF-16 units, so a single emoji may already count as two.
  if (key_.q.size() >= kThreadSearchMin) query.q = key_.q;
  query.cursor = std::move(cursor);
  const api::ThreadView view = key_.view;
  api::ThreadPageDto result = co_await apiCall(client->appInboxThreadList(view, query));
  co_return result;
}

// Null while loading or after an error even if an earlier value exists, so that paging and
// refreshes do not write over those states. The pointer leads into the current state: copy what is
// needed before setData() or a co_await, then ask again.
const ThreadsState* ThreadsController::settled() const {
  const AsyncValue<ThreadsState>& now = state();
  if (now.isLoading() || now.hasError()) return nullptr;
  return now.valueOrPrevious();
}

QCoro::Task<> ThreadsController::loadMore(bool retry) {
  auto self = retain();
  const ThreadsState* shown = settled();
  if (shown == nullptr || !shown->nextCursor || shown->loadingMore || (shown->loadMoreFailed && !retry)) co_return;
  // Copied because setData() below replaces the state that `shown` points to.
  const QString cursor = *shown->nextCursor;
  ThreadsState busy = *shown;
  busy.loadingMore = true;
  busy.loadMoreFailed = false;
  // Set before the first suspension, so a second call made during the wait stops at the check
  // above.
  setData(std::move(busy));
  std::optional<api::ThreadPageDto> fetched;
  try {
    api::ThreadPageDto next = co_await page(cursor);
    fetched = std::move(next);
  } catch (const ApiProblem&) {
  }
  if (!mounted()) co_return;
  // A head refresh may have changed the rows during the wait; going on from `busy` would undo it.
  const ThreadsState* now = settled();
  if (now == nullptr) co_return;
  ThreadsState out = *now;
  out.loadingMore = false;
  if (fetched) {
    appendNew(out.rows, std::move(fetched->data));
    out.nextCursor = std::move(fetched->nextCursor);
    out.loadMoreFailed = false;
  } else {
    // The rows and the cursor stay as they were, so a retry asks for the same page.
    out.loadMoreFailed = true;
  }
  setData(std::move(out));
}

QCoro::Task<> ThreadsController::refreshHead() {
  auto self = retain();
  if (settled() == nullptr) co_return;
  std::optional<api::ThreadPageDto> fetched;
  try {
    api::ThreadPageDto first = co_await page(std::nullopt);
    fetched = std::move(first);
  } catch (const ApiProblem&) {
    co_return;
  }
  if (!mounted()) co_return;
  const ThreadsState* now = settled();
  if (now == nullptr) co_return;
  // The paging position and flags are those of now: a next page on its way still lands.
  ThreadsState out = *now;
  // No flag marks a refresh under way, so it may overlap with loadMore(); each merges into the
  // rows present when its own reply arrives.
  out.rows = freshThenHeld(fetched->data, now->rows);
  setData(std::move(out));
}

// ---- the message history

QCoro::Task<MessagesState> MessagesController::build() {
  auto self = retain();
  const std::shared_ptr<api::AppClient> client = ref().watch(apiProvider);
  // The history listens to live events only, not to the tick.
  refreshOnThreads<MessagesController>(ref(), weak_from_this());
  const QString id = threadId_;
  api::ThreadMessagePageDto newest = co_await apiCall(client->appInboxThreadMessages(id));
  MessagesState state;
  state.messages = std::move(newest.data);
  state.hasMore = newest.hasMore;
  co_return state;
}

const MessagesState* MessagesController::settled() const {
  const AsyncValue<MessagesState>& now = state();
  if (now.isLoading() || now.hasError()) return nullptr;
  return now.valueOrPrevious();
}

QCoro::Task<> MessagesController::loadEarlier(bool retry) {
  auto self = retain();
  const MessagesState* shown = settled();
  if (shown == nullptr || !shown->hasMore || shown->loadingMore || shown->messages.empty() ||
      (shown->loadMoreFailed && !retry)) {
    co_return;
  }
  api::AppInboxThreadMessagesQuery query;
  // The list is newest first, so back() is the oldest message held; the empty check above makes
  // the access valid.
  query.before = inbox::messagesBefore(shown->messages.back().createdAt);
  MessagesState busy = *shown;
  busy.loadingMore = true;
  busy.loadMoreFailed = false;
  setData(std::move(busy));
  const std::shared_ptr<api::AppClient> client = ref().read(apiProvider);
  const QString id = threadId_;
  std::optional<api::ThreadMessagePageDto> fetched;
  try {
    api::ThreadMessagePageDto older = co_await apiCall(client->appInboxThreadMessages(id, query));
    fetched = std::move(older);
  } catch (const ApiProblem&) {
  }
  if (!mounted()) co_return;
  const MessagesState* now = settled();
  if (now == nullptr) co_return;
  MessagesState out = *now;
  out.loadingMore = false;
  if (fetched) {
    // Should the older page repeat the boundary message, it is skipped: held [m5, m4, m3] and page
    // [m3, m2] give [m5, m4, m3, m2].
    appendNew(out.messages, std::move(fetched->data));
    out.hasMore = fetched->hasMore;
    out.loadMoreFailed = false;
  } else {
    // The older history is still there: a transient failure never makes it look complete.
    out.loadMoreFailed = true;
  }
  setData(std::move(out));
}

QCoro::Task<> MessagesController::refreshHead() {
  auto self = retain();
  if (settled() == nullptr) co_return;
  const std::shared_ptr<api::AppClient> client = ref().read(apiProvider);
  const QString id = threadId_;
  std::optional<api::ThreadMessagePageDto> fetched;
  try {
    api::ThreadMessagePageDto newest = co_await apiCall(client->appInboxThreadMessages(id));
    fetched = std::move(newest);
  } catch (const ApiProblem&) {
    co_return;
  }
  if (!mounted()) co_return;
  const MessagesState* now = settled();
  if (now == nullptr) co_return;
  MessagesState out = *now;
  // `hasMore` of the newest page is not taken over, as it tells what lies behind that page only.
  // With the whole history held, a true from there would offer older messages again.
  out.messages = freshThenHeld(fetched->data, now->messages);
  setData(std::move(out));
}

// ---- the providers

namespace {

QCoro::Task<api::ThreadCountsDto> fetchThreadCounts(Ref& ref) {
  onLive(ref, LiveChange::threads);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::ThreadCountsDto counts = co_await apiCall(client->appInboxThreadCounts());
  co_return counts;
}

QCoro::Task<api::ThreadDetailDto> fetchThreadDetail(Ref& ref, const QString& id) {
  onLive(ref, LiveChange::threads);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  // The coroutine frame keeps a reference parameter only as a reference, so the id is copied
  // before the first suspension.
  const QString threadId = id;
  api::ThreadDetailDto detail = co_await apiCall(client->appInboxThreadDetail(threadId));
  co_return detail;
}

// No onLive() here: a live "threads" event does not fetch the assignees again, but a new client
// does.
QCoro::Task<std::vector<api::AssigneeDto>> fetchAssignees(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  std::vector<api::AssigneeDto> assignees = co_await apiCall(client->appInboxAssignees());
  co_return assignees;
}

QCoro::Task<std::vector<api::SavedReplyDto>> fetchSavedReplies(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::SavedReplyListDto list = co_await apiCall(client->appInboxSavedReplies());
  // A member of a local is not moved implicitly by co_return; without std::move the whole vector
  // would be copied.
  co_return std::move(list.data);
}

}  // namespace

// Constants at namespace scope have internal linkage by default; the extern declarations in the
// header make these visible to other sources.
const Family<NotifierProvider<ThreadsController>, ThreadsKey> threadsProvider{"threadsProvider", Lifetime::autoDispose};
const Family<NotifierProvider<MessagesController>, QString> messagesProvider{"messagesProvider", Lifetime::autoDispose};
const NotifierProvider<ThreadsTick> threadsTickProvider{"threadsTickProvider"};
const FutureProvider<api::ThreadCountsDto> threadCountsProvider{"threadCountsProvider", fetchThreadCounts,
                                                                Lifetime::autoDispose};
const Family<FutureProvider<api::ThreadDetailDto>, QString> threadDetailProvider{
    "threadDetailProvider", fetchThreadDetail, Lifetime::autoDispose};
const FutureProvider<std::vector<api::AssigneeDto>> assigneesProvider{"assigneesProvider", fetchAssignees,
                                                                      Lifetime::autoDispose};
const FutureProvider<std::vector<api::SavedReplyDto>> savedRepliesProvider{"savedRepliesProvider", fetchSavedReplies,
                                                                           Lifetime::autoDispose};

}  // namespace ivrelt
