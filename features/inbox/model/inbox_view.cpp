/*
 * Computes what the inbox list shows as plain values, without widgets: filter chips, the waiting
 * badge, thread tiles and the state of the list. A chip carries the text from threadViewValue(),
 * and threadViewOf() turns such a text back into a view. InboxCommands is the part with effects:
 * it invalidates providers after a refresh or when another thread is opened.
 */
#include "features/inbox/model/inbox_view.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "core/format/relative_time.h"
#include "core/screen/invalidator.h"
#include "features/inbox/model/notification_summary.h"

namespace ivrelt {

// A missing count and a zero both leave the text bare: "Mine" with 3 becomes "Mine · 3", with 0 it
// stays "Mine".
QString withCount(const QString& text, std::optional<qint64> count) {
  if (!count || *count == 0) return text;
  return text + QStringLiteral(" · ") + QString::number(*count);
}

// The order here is the order of the chips. threadViewOf() searches the same list, so a view left
// out would have no chip and its text would be read as all.
std::vector<api::ThreadView> threadViews() {
  return {api::ThreadView::all, api::ThreadView::mine, api::ThreadView::unassigned, api::ThreadView::snoozed,
          api::ThreadView::closed};
}

QString threadViewValue(api::ThreadView view) { return QString::fromStdString(view.toJson().get<std::string>()); }

// Text that matches no view falls back to all instead of failing.
api::ThreadView threadViewOf(const QString& value) {
  for (const api::ThreadView view : threadViews()) {
    if (threadViewValue(view) == value) return view;
  }
  return api::ThreadView::all;
}

std::vector<Choice> threadChips(const PosStrings& strings, const api::ThreadCountsDto* counts) {
  // Takes a pointer to a member so that one null check covers every count: until the counts are
  // there, the chips show their plain labels.
  const auto count = [counts](auto field) -> std::optional<qint64> {
    if (counts == nullptr) return std::nullopt;
    return (counts->*field).toInt64();
  };
  std::vector<Choice> out;
  for (const api::ThreadView view : threadViews()) {
    QString label;
    switch (view.member()) {
      case api::ThreadView::all:
        // The number on this chip is the open count, not a sum of the other views.
        label = withCount(strings("m.viewAll"), count(&api::ThreadCountsDto::open));
        break;
      case api::ThreadView::mine:
        label = withCount(strings("m.viewMine"), count(&api::ThreadCountsDto::mine));
        break;
      case api::ThreadView::unassigned:
        label = withCount(strings("m.viewUnassigned"), count(&api::ThreadCountsDto::unassigned));
        break;
      case api::ThreadView::snoozed:
        label = withCount(strings("m.viewSnoozed"), count(&api::ThreadCountsDto::snoozed));
        break;
      case api::ThreadView::closed:
        // Closed threads are never counted.
        label = strings("m.viewClosed");
        break;
    }
    out.push_back(Choice{label, threadViewValue(view)});
  }
  return out;
}

std::optional<QString> waitingBadge(const PosStrings& strings, const api::ThreadCountsDto* counts) {
  if (counts == nullptr) return std::nullopt;
  const qint64 waiting = counts->waiting.toInt64();
  // Zero gives no badge, and neither does a negative count.
  if (waiting <= 0) return std::nullopt;
  return strings("m.waitingForReply", {{QStringLiteral("count"), waiting}});
}

QString avatarLetter(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // Cuts at a grapheme boundary, not after one QChar, so a letter with a combining accent or an
  // emoji made of surrogates stays whole. "  ana" gives "A". Upper-casing can lengthen the result,
  // as "ß" becomes "SS".
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : 1).toUpper();
}

ThreadTileView threadTile(const PosStrings& strings, const api::ThreadDto& thread,
                          const std::optional<QString>& assignee, const Instant& now) {
  ThreadTileView tile;
  tile.id = thread.id;
  const std::optional<QString>& name = thread.conversation.name;
  tile.name = name && !name->trimmed().isEmpty() ? *name : strings("m.customerFallback");
  tile.pictureUrl = thread.conversation.pictureUrl;
  // A negative count is raised to 0, so unread and unreadCount cannot disagree.
  tile.unreadCount = std::max<qint64>(0, thread.conversation.unreadCount.toInt64());
  tile.unread = tile.unreadCount > 0;
  if (thread.preview) {
    const api::ThreadPreviewDto& preview = *thread.preview;
    // Text wins over the attachment wording whenever it is present, even if it is empty. A preview
    // with neither gives an empty line.
    QString line = preview.text ? *preview.text : preview.hasAttachment ? strings("m.attachment") : QString();
    // The shop's side, the assistant or the system wrote last.
    if (preview.origin != api::ThreadPreviewDtoOrigin::customer) {
      line = strings("m.youPrefix", {{QStringLiteral("text"), line}});
    }
    tile.preview = line;
  }
  if (thread.awaitingSince) {
    tile.labels.push_back({TileLabel::Kind::waiting,
                           strings("desk.threads.waitingSince",
                                   {{QStringLiteral("time"), relativeTime(strings, *thread.awaitingSince, now)}})});
  }
  if (assignee) tile.labels.push_back({TileLabel::Kind::assignee, QStringLiteral("→ ") + *assignee});
  // Labels keep a fixed order: waiting, assignee, then at most kTileTags tags; further tags are
  // left out.
  for (std::size_t i = 0; i < thread.tags.size() && i < static_cast<std::size_t>(kTileTags); ++i) {
    tile.labels.push_back({TileLabel::Kind::tag, QStringLiteral("#") + thread.tags[i]});
  }
  tile.time = relativeTime(strings, thread.lastMessageAt, now);
  return tile;
}

ThreadListView threadListView(const PosStrings& strings, const AsyncValue<ThreadsState>& list, const QString& q) {
  ThreadListView view;
  const ThreadsState* state = list.valueOrPrevious();
  // Rows already held stay on screen while the list reloads, also after that reload failed.
  if (state == nullptr) {
    // With no rows held, a failure takes the whole page; otherwise the first load is still
    // running.
    view.state = list.hasError() ? PageState::failed : PageState::loading;
    view.error = list.error();
    return view;
  }
  if (state->rows.empty()) {
    view.state = PageState::empty;
    // A text shorter than kThreadSearchMin does not count as a search, so an empty list then says
    // there are no threads, not that nothing matched.
    view.searchedEmpty = q.size() >= kThreadSearchMin;
    view.emptyTitle = strings(view.searchedEmpty ? "m.noMatches" : "m.noThreads");
    if (!view.searchedEmpty) view.emptyBody = strings("desk.threads.emptyBody");
    return view;
  }
  view.state = PageState::content;
  view.end = state->loadingMore ? ListEnd::loading : state->loadMoreFailed ? ListEnd::failed : ListEnd::none;
  // A failed page turns this off although a cursor remains, so this flag does not keep asking for
  // the same page. The failure shows through view.end.
  view.mayLoadMore = state->nextCursor.has_value() && !state->loadingMore && !state->loadMoreFailed;
  return view;
}

// Only the list under the given key is invalidated. The detail and messages follow only when a
// thread is open.
void InboxCommands::refresh(const ThreadsKey& key, const std::optional<QString>& openThread) {
  invalidator_.invalidate(threadCountsProvider);
  invalidator_.invalidate(threadsProvider(key));
  invalidator_.invalidate(assigneesProvider);
  if (openThread) {
    invalidator_.invalidate(threadDetailProvider(*openThread));
    invalidator_.invalidate(messagesProvider(*openThread));
  }
}

void InboxCommands::openChanged(const std::optional<QString>& before, const std::optional<QString>& now) {
  // Opening the first thread, or the same one again, changes nothing. Going from thread "a" to
  // "b", or closing "a", passes this check and updates the list tick, the counts and the
  // notification summary.
  if (!before || before == now) return;
  tick_.bump();
  invalidator_.invalidate(threadCountsProvider);
  invalidator_.invalidate(notificationSummaryProvider);
}

}  // namespace ivrelt
