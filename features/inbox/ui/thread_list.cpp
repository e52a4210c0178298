/*
 * Shows a scrolling list of threads, with search and view chips above it and an entry for the next
 * page below. Everything starts with setKey: afterwards one watch follows the list of the current
 * key and another follows the counts and assignees. New counts run render, which ends in
 * renderList; a changed list or assignee runs renderList alone. That method turns the state into
 * table rows, reusing tiles from the pass before, and arms mayLoadMore_, which loadMoreNearEnd
 * spends when the scroll position nears the end. Search, view and open requests leave through
 * setup_, so the key changes only when the owner calls setKey again.
 */
#include "features/inbox/ui/thread_list.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/inbox/model/inbox_view.h"
#include "features/inbox/ui/inbox_icons.h"
#include "features/inbox/ui/thread_tile_delegate.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Avatars are small: a modest budget holds every one of a long list.
const ImageLoaderLimits kAvatarPictures{.budgetBytes = qsizetype(8) * 1024 * 1024, .inFlight = 4, .queued = 64};

}  // namespace

// Builds the widgets once and leaves the translated texts to render and renderList. The callbacks
// reach setup_ through this, so they outlive the parameter.
ThreadList::ThreadList(ProviderContainer& container, ThreadListSetup setup, QWidget* parent)
    : Live<QWidget>(parent), container_(container), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("threadList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QVBoxLayout;
  top->setContentsMargins(12, 12, 12, 10);
  top->setSpacing(10);
  search_ = new SfSearch(
      container_.read(screenSchedulerProvider), [this](const QString& text) { setup_.onSearch(text); }, 0, this,
      std::chrono::milliseconds(kThreadSearchPauseMs));
  search_->setObjectName(QStringLiteral("threadSearch"));
  // Together with the next line this lifts any width limit of the field, so it follows the pane.
  search_->setMinimumWidth(0);
  search_->setMaximumWidth(QWIDGETSIZE_MAX);
  top->addWidget(search_);
  // A cleared choice arrives without a value and is passed on as an empty string; threadViewOf
  // decides which view that means.
  chips_ = new ChoiceRow(
      false, [this](const std::optional<QString>& value) { setup_.onView(threadViewOf(value.value_or(QString()))); },
      this, true);
  chips_->setObjectName(QStringLiteral("threadViews"));
  top->addWidget(chips_);
  waiting_ = new StatusBadge({}, Tone::warn, this);
  waiting_->setObjectName(QStringLiteral("threadsWaiting"));
  waiting_->hide();
  top->addWidget(waiting_, 0, Qt::AlignLeft);
  column->addLayout(top);
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("divider"));
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  // One flexible column without a header makes the table a plain list.
  model_ = new TableModel({{"", {.flex = 1}}});
  table_ = new DataTable(
      model_,
      {.onOpen = [this](const QString& id) { setup_.onOpen(id); }, .rowHeight = kThreadRowHeight, .header = false},
      content);
  table_->setObjectName(QStringLiteral("threadRows"));
  // The table and the delegate share this loader, so both draw on the same budget of 8 MiB.
  pictures_ = new ImageLoader(kAvatarPictures, this);
  table_->setPictures(pictures_);
  painter_ = new ThreadTileDelegate(pictures_, table_);
  table_->setItemDelegate(painter_);
  contentColumn->addWidget(table_, 1);
  // The range is followed as well as the value, because new rows or a taller window change the
  // distance to the end without any scrolling.
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreNearEnd(); });
  connect(table_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { loadMoreNearEnd(); });

  // The end of the list: a spinner while the next page loads, the failure with its retry.
  end_ = new QWidget(content);
  end_->setObjectName(QStringLiteral("threadListEnd"));
  auto* endRow = new QHBoxLayout(end_);
  endRow->setContentsMargins(12, 8, 12, 8);
  endSpinner_ = new Spinner(end_, 20);
  endRow->addWidget(endSpinner_, 0, Qt::AlignCenter);
  endFailed_ = new QWidget(end_);
  auto* failedRow = new QHBoxLayout(endFailed_);
  failedRow->setContentsMargins(0, 0, 0, 0);
  endIcon_ = new QLabel(endFailed_);
  endText_ = new QLabel(endFailed_);
  endText_->setTextFormat(Qt::PlainText);
  retry_ = new QPushButton(endFailed_);
  retry_->setObjectName(QStringLiteral("threadListRetry"));
  setUiRole(retry_, UiRole::textButton);
  // The key is read when the button is pressed, so the retry goes to the list shown then. Before
  // the first setKey there is no list to retry.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (!watching_) return;
    runDetached(container_.notifier(threadsProvider(key_)).loadMore(true));
  });
  failedRow->addWidget(endIcon_);
  failedRow->addWidget(endText_, 1);
  failedRow->addWidget(retry_);
  endRow->addWidget(endFailed_, 1);
  end_->hide();
  contentColumn->addWidget(end_);

  empty_ = new EmptyState({}, QIcon());
  empty_->setObjectName(QStringLiteral("threadsEmpty"));
  states_ = new PageStates(
      content, {.onRetry = [this] { container_.invalidate(threadsProvider(key_)); }, .empty = empty_}, this);
  column->addWidget(states_, 1);

  // Two watches, so that a new key can drop the old list's subscription without losing those for
  // counts and assignees.
  watch_ = new Watch(this, container_);
  listWatch_ = new Watch(this, container_);
}

ThreadList::~ThreadList() = default;

// Calling this again with the same key and open id only renders once more; the subscriptions stay
// as they are.
void ThreadList::setKey(const ThreadsKey& key, const std::optional<QString>& openId) {
  if (openId != openId_) {
    openId_ = openId;
    // No open thread is passed on as an empty id. The mark is not part of the row data, so a
    // repaint is enough and the model stays untouched.
    painter_->setOpenId(openId.value_or(QString()));
    table_->viewport()->update();
  }
  if (!watching_) {
    // Nothing is asked of the service before the page knows the member may read the inbox.
    watch_->on(
        threadCountsProvider, [this](const AsyncValue<api::ThreadCountsDto>&) { render(); }, false);
    watch_->on(
        assigneesProvider, [this](const AsyncValue<std::vector<api::AssigneeDto>>&) { renderList(); }, false);
  }
  // The first call needs its own test: key_ starts with default values, and a first key equal to
  // them would otherwise never be watched.
  if (!watching_ || key != key_) {
    watching_ = true;
    key_ = key;
    // Without this the list of the former key would go on calling renderList.
    listWatch_->clear();
    listWatch_->on(
        threadsProvider(key_), [this](const AsyncValue<ThreadsState>&) { renderList(); }, false);
  }
  render();
}

// Also works before the first setKey: the counts stay null and renderList returns at once.
void ThreadList::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  search_->setPlaceholderText(strings("desk.threads.search"));
  // Counts only from a settled answer: a failure shows the chips without them.
  const api::ThreadCountsDto* shown = nullptr;
  if (watching_) {
    const AsyncValue<api::ThreadCountsDto>& counts = container_.read(threadCountsProvider);
    if (!counts.hasError()) shown = counts.valueOrPrevious();
  }
  chips_->setChoices(threadChips(strings, shown), threadViewValue(key_.view));
  const std::optional<QString> waiting = waitingBadge(strings, shown);
  waiting_->setVisible(waiting.has_value());
  if (waiting) waiting_->setLabel(*waiting);
  endIcon_->setPixmap(glyphPixmap(Glyph::errorOutline, 18, colors.bad, devicePixelRatioF()));
  endText_->setText(strings("m.loadMoreFailed"));
  retry_->setText(buttonLabel(strings("m.retry")));
  renderList();
}

void ThreadList::renderList() {
  // A read of a list nothing watches would fetch it for nothing.
  if (!watching_) return;
  const PosStrings strings = t(this);
  const AsyncValue<ThreadsState>& list = container_.read(threadsProvider(key_));
  const ThreadListView view = threadListView(strings, list, key_.q);
  // Each pass arms or disarms loading anew from the current state, after loadMoreNearEnd has
  // cleared the flag.
  mayLoadMore_ = view.mayLoadMore;
  if (view.state == PageState::empty) {
    empty_->setTitle(view.emptyTitle);
    empty_->setBody(view.emptyBody);
    empty_->setIcon(view.searchedEmpty ? glyphIcon(Glyph::search, themeColorsOrLight().brandInk, 28)
                                       : conversationIcon(themeColorsOrLight().brandInk, 28));
  }
  // Rows are set whenever a value exists, even a previous one, whatever page state is shown.
  if (const ThreadsState* state = list.valueOrPrevious(); state != nullptr) {
    QHash<QString, QString> names;
    if (const auto* assignees = container_.read(assigneesProvider).valueOrPrevious(); assignees != nullptr) {
      for (const api::AssigneeDto& a : *assignees) names.insert(a.userId, a.name);
    }
    // Taken once, so every tile made in this pass is measured against the same moment.
    const Instant now = Instant::nowUtc();
    // A tile is made again only when its thread, its assignee, the minute or the language
    // changed: a live event brings a page of twenty into a list of hundreds.
    const qint64 minute = now.toQDateTime().toMSecsSinceEpoch() / 60000;
    // Holds only the threads met in this pass, so tiles of threads that left the list go away when
    // it replaces tiles_.
    QHash<QString, KeptTile> kept;
    kept.reserve(static_cast<qsizetype>(state->rows.size()));
    std::vector<TableRow> rows;
    rows.reserve(state->rows.size());
    for (const api::ThreadDto& thread : state->rows) {
      // Stays empty while the name is unknown. Once the assignees arrive the name differs from the
      // kept one, and the tile is made again.
      std::optional<QString> assignee;
      if (thread.assigneeUserId && names.contains(*thread.assigneeUserId))
        assignee = names.value(*thread.assigneeUserId);
      // The minute counts whole minutes since the epoch: 119999 ms falls in minute 1 and 120000 ms
      // in minute 2, so a tile kept from the first is remade in the second.
      const auto before = tiles_.constFind(thread.id);
      if (before != tiles_.cend() && before->minute == minute && before->locale == strings.locale() &&
          before->assignee == assignee && before->thread == thread) {
        rows.push_back(before->row);
        kept.insert(thread.id, *before);
        continue;
      }
      KeptTile tile{thread, assignee, minute, strings.locale(),
                    threadTableRow(threadTile(strings, thread, assignee, now))};
      // The row is copied out before the next line moves the tile away; the other order would push
      // an emptied row.
      rows.push_back(tile.row);
      kept.insert(thread.id, std::move(tile));
    }
    tiles_ = std::move(kept);
    model_->setRows(std::move(rows));
  }
  states_->setState(view.state, view.error);
  end_->setVisible(view.end != ListEnd::none);
  endSpinner_->setVisible(view.end == ListEnd::loading);
  endFailed_->setVisible(view.end == ListEnd::failed);
  // Once the rows are laid out: a list shorter than its view asks for more at once.
  if (mayLoadMore_) QTimer::singleShot(0, this, [this] { loadMoreNearEnd(); });
}

// Asks for the next page when little is left below the view. With a maximum of 2000 and a value of
// 1900, 100 is left, and the page is requested if that is below kThreadLoadAhead. A list that fits
// its view has 0 left.
void ThreadList::loadMoreNearEnd() {
  if (!mayLoadMore_ || !table_->isVisible()) return;
  const QScrollBar* bar = table_->verticalScrollBar();
  const int left = std::max(0, bar->maximum() - bar->value());
  if (left >= kThreadLoadAhead) return;
  // Cleared before the request, so that further scroll signals don't start another one. Clearing
  // it afterwards could undo what a renderList caused by the request had just set.
  mayLoadMore_ = false;
  runDetached(container_.notifier(threadsProvider(key_)).loadMore());
}

}  // namespace ivrelt

#include "moc_thread_list.cpp"
