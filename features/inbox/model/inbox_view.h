#pragma once
// What the inbox screen shows, computed from its state: the view chips with their counts, the
// waiting badge, each thread's tile, the list's part and its end entry; and what it does on a
// refresh and when the open thread changes.
#include <QString>

#include <exception>
#include <optional>
#include <vector>

#include "core/api/generated/models/threads.h"
#include "core/state/async_value.h"
#include "core/time/instant.h"
#include "core/ui/list_view.h"
#include "core/ui/page_state.h"
#include "features/inbox/model/threads_state.h"
#include "l10n/strings.h"

namespace ivrelt {

class Invalidator;

// The search waits this long after the last key.
inline constexpr int kThreadSearchPauseMs = 350;
// The next page is asked for once less than this is left below the rows shown.
inline constexpr int kThreadLoadAhead = 400;

// The text, then " · " and the count when there is one above zero.
QString withCount(const QString& text, std::optional<qint64> count);

// The five views in their order, each chip's value the view's JSON value.
std::vector<api::ThreadView> threadViews();
std::vector<Choice> threadChips(const PosStrings& strings, const api::ThreadCountsDto* counts);
// A chip's value: the view's JSON value ("all"); an unknown one is all.
QString threadViewValue(api::ThreadView view);
api::ThreadView threadViewOf(const QString& value);
// "{count} waiting for a reply" while the counters say someone waits.
std::optional<QString> waitingBadge(const PosStrings& strings, const api::ThreadCountsDto* counts);

// One label of a tile's second line.
struct TileLabel {
  enum class Kind { waiting, assignee, tag };
  Kind kind;
  QString text;
  friend bool operator==(const TileLabel&, const TileLabel&) = default;
};

struct ThreadTileView {
  QString id;
  QString name;
  std::optional<QString> pictureUrl;
  bool unread = false;
  QString preview;
  std::vector<TileLabel> labels;  // empty: no second line
  QString time;
  qint64 unreadCount = 0;
  friend bool operator==(const ThreadTileView&, const ThreadTileView&) = default;
};
// Tags past the third are not shown on a tile.
inline constexpr int kTileTags = 3;
ThreadTileView threadTile(const PosStrings& strings, const api::ThreadDto& thread,
                          const std::optional<QString>& assignee, const Instant& now);
// The first user-perceived character of the name in capitals, "?" for none.
QString avatarLetter(const QString& name);

enum class ListEnd { none, loading, failed };

struct ThreadListView {
  PageState state = PageState::loading;
  std::exception_ptr error;
  QString emptyTitle;
  std::optional<QString> emptyBody;
  bool searchedEmpty = false;  // the search-off icon instead of the conversation one
  ListEnd end = ListEnd::none;
  bool mayLoadMore = false;  // scrolling near the end asks for the next page
};
ThreadListView threadListView(const PosStrings& strings, const AsyncValue<ThreadsState>& list, const QString& q);

// What the screen invalidates and bumps; the tick is the one notifier it commands.
class InboxCommands {
 public:
  InboxCommands(Invalidator& invalidator, ThreadsTick& tick) : invalidator_(invalidator), tick_(tick) {}
  // The counters, the list of the key, the assignees and, for an open thread, its detail and
  // its messages, in that order.
  void refresh(const ThreadsKey& key, const std::optional<QString>& openThread);
  // Moving from one open thread to another refreshes every list head, the counters and the
  // notification summary; a first thread, or the same one again, changes nothing.
  void openChanged(const std::optional<QString>& before, const std::optional<QString>& now);

 private:
  Invalidator& invalidator_;
  ThreadsTick& tick_;
};

}  // namespace ivrelt
