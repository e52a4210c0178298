/*
 * Builds a list page once in the constructor and afterwards updates it in place. Each view handed
 * to setView is stored, pushed into the existing widgets and followed by render, which sets the
 * translated texts and the selection bar. What the user does leaves through the setup's callbacks,
 * and the page shows the result only when another view comes in. The export button, pager, footer
 * and "load more" button exist only if the setup asked for them, so later code tests their
 * pointers for null.
 */
#include "core/ui/list_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/ui/busy_button.h"
#include "core/ui/count_chip.h"
#include "core/ui/flow_row.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"

namespace ivrelt {

namespace {

constexpr int kCardWidth = 200;
constexpr int kMostCards = 6;

// n cards need 200n + 14(n - 1) of width, so adding one gap before dividing by 214 spares the last
// card its gap. A width of 628 gives 642 / 214 = 3 columns, 627 gives 2; narrower than one card
// still gives 1.
int cardColumns(int width) { return std::clamp((width + 14) / (kCardWidth + 14), 1, kMostCards); }

}  // namespace

// Segments touch each other, while chips stand 6 apart. A wrapping row uses the gap of 6 for both
// kinds.
ChoiceRow::ChoiceRow(bool segments, std::function<void(const std::optional<QString>&)> onChosen, QWidget* parent,
                     bool wrap)
    : QWidget(parent), segments_(segments), onChosen_(std::move(onChosen)) {
  setObjectName(segments ? QStringLiteral("listSegments") : QStringLiteral("listChips"));
  if (wrap) {
    row_ = new FlowRow(6, this);
  } else {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(segments ? 0 : 6);
    row_ = row;
  }
  row_->setContentsMargins(0, 0, 0, 0);
}

// Labels, counts and visibility are touched only when the list itself differs; the chosen mark is
// brought up to date on every call.
void ChoiceRow::setChoices(const std::vector<Choice>& choices, const std::optional<QString>& chosen) {
  if (choices != choices_) {
    choices_ = choices;
    // Buttons are kept and relabelled; only a longer list makes new ones.
    while (buttons_.size() < choices_.size()) {
      auto* button = new CountChip(this);
      button->setCheckable(true);
      button->setAutoExclusive(false);
      // The button remembers its position, not its value, because it is relabelled when the list
      // changes. The click looks up the value of the moment, and the bounds test covers a button
      // left over from a longer list.
      const std::size_t index = buttons_.size();
      connect(button, &QPushButton::clicked, this, [this, index] {
        if (index < choices_.size() && onChosen_) onChosen_(choices_[index].value);
      });
      row_->addWidget(button);
      buttons_.push_back(button);
    }
    // After a list shrinks from 5 to 3, buttons 3 and 4 are hidden but stay in buttons_, ready for
    // the next longer list.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->setVisible(i < choices_.size());
      if (i < choices_.size()) {
        buttons_[i]->setText(buttonLabel(choices_[i].label));
        static_cast<CountChip*>(buttons_[i])->setCount(choices_[i].count);
        buttons_[i]->setObjectName(segments_ ? QStringLiteral("listSegment") : QStringLiteral("listChip"));
      }
    }
  }
  // Runs for an unchanged list too, since the choice may have moved, and since a click toggles a
  // checkable button by itself. A choice without a value matches an empty `chosen`; when nothing
  // matches, no button is checked.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    const bool on = choices_[i].value == chosen;
    buttons_[i]->setChecked(on);
    setUiRole(buttons_[i], on ? UiRole::filledButton : UiRole::outlinedButton);
  }
}

// The cast holds because setChoices puts only CountChip objects into buttons_; keep it so. The
// bound is the number of buttons, so after the list shrank this can return a hidden chip.
CountChip* ChoiceRow::chip(std::size_t index) const {
  return index < buttons_.size() ? static_cast<CountChip*>(buttons_[index]) : nullptr;
}

ListFrame::ListFrame(TableModel* model, ListFrameSetup setup, QWidget* parent)
    : Live<QWidget>(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("listFrame"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("listScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);

  // Made without a parent; the scroll area takes ownership in setWidget once the column is filled.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("listBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);

  QList<QWidget*> actions = setup_.actionsBefore;
  if (setup_.onExport) {
    export_ = new BusyButton({}, setup_.onExport, {}, {.outlined = true}, body);
    export_->setObjectName(QStringLiteral("listExport"));
    actions.push_back(export_);
  }
  actions.append(setup_.actionsAfter);
  heading_ = new SfHeading({}, std::nullopt, actions, setup_.onBack, body);
  column->addWidget(heading_);

  stats_ = new WrapGrid(cardColumns, 14, body);
  stats_->setObjectName(QStringLiteral("listStats"));
  column->addWidget(stats_);
  stats_->hide();

  // A wrapping row: at the smallest window the filters take two lines, never squeezed below
  // their text nor making the page wider than the window.
  filters_ = new FlowRow(10);
  column->addLayout(filters_);

  auto* strip = new QWidget(body);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(0, 0, 0, 0);
  // setView shows and hides the whole strip, retry button included, through this notice's
  // parentWidget(), so it must stay a direct child of `strip`.
  refreshStrip_ = new NoticeStrip(Tone::warn, Glyph::cloudOff, strip);
  refreshRetry_ = new QPushButton(strip);
  refreshRetry_->setObjectName(QStringLiteral("listRefreshRetry"));
  setUiRole(refreshRetry_, UiRole::textButton);
  connect(refreshRetry_, &QPushButton::clicked, this, [this] {
    if (setup_.onRefresh) setup_.onRefresh();
  });
  stripRow->addWidget(refreshStrip_, 1);
  stripRow->addWidget(refreshRetry_);
  strip->setObjectName(QStringLiteral("listRefreshFailed"));
  strip->hide();
  column->addWidget(strip);

  staleMark_ = plainTextLabel(body);
  staleMark_->setObjectName(QStringLiteral("listStale"));
  staleMark_->hide();
  column->addWidget(staleMark_);

  selectionBar_ = new QWidget(body);
  selectionBar_->setObjectName(QStringLiteral("listSelection"));
  // Wraps in a narrow list (the master side of a page) instead of cutting its buttons' texts.
  auto* selection = new FlowRow(8, selectionBar_);
  selection->setContentsMargins(0, 0, 0, 0);
  selectedText_ = plainTextLabel(selectionBar_);
  selection->addWidget(selectedText_);
  // A selection kept across pages acts on every ticked row; either way in the order ticked.
  const auto ticked = [this] {
    // Evaluated at the click, not here: table_ is created further down, so calling this while the
    // bar is being built would read an unset pointer.
    return setup_.table.keepTicks ? table_->ticks().all() : table_->ticks().tickedAmong(table_->tableModel()->ids());
  };
  for (const BulkAction& action : setup_.bulk) {
    QPushButton* button = nullptr;
    if (action.task) {
      // The task is the screen's own coroutine, started from this plain call.
      button = new BusyButton(
          {}, [ticked, task = action.task] { return task(ticked()); }, {}, {.outlined = !action.filled}, selectionBar_);
    } else {
      button = new QPushButton(selectionBar_);
      setUiRole(button, action.filled ? UiRole::filledButton : UiRole::outlinedButton);
      connect(button, &QPushButton::clicked, this, [ticked, run = action.run] {
        if (run) run(ticked());
      });
    }
    // Kept in step with setup_.bulk, one button per action in the same order, because render finds
    // each label by the button's index.
    bulkButtons_.push_back(button);
    selection->addWidget(button);
  }
  clearSelection_ = new QPushButton(selectionBar_);
  setUiRole(clearSelection_, UiRole::textButton);
  connect(clearSelection_, &QPushButton::clicked, this, [this] {
    // The ticks are cleared directly in their set, so the repaint and the signal are issued here.
    // The signal leads to renderSelection, which hides the bar again.
    table_->ticks().clear();
    table_->viewport()->update();
    emit table_->ticksChanged();
  });
  selection->addWidget(clearSelection_);
  // Its place is kept while nothing is ticked: a bar that pushed the rows down would move the next
  // row under the pointer, and the next click would untick the row just ticked.
  if (!setup_.bulk.empty()) {
    QSizePolicy kept = selectionBar_->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    selectionBar_->setSizePolicy(kept);
  }
  selectionBar_->hide();
  column->addWidget(selectionBar_);

  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(8);
  DataTableOptions tableOptions = setup_.table;
  tableOptions.fitRows = true;
  table_ = new DataTable(model, tableOptions, content);
  contentColumn->addWidget(table_);
  connect(table_, &DataTable::ticksChanged, this, [this] { renderSelection(); });
  if (setup_.paging == ListPaging::pager) {
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    footer_ = plainTextLabel(content);
    footer_->setObjectName(QStringLiteral("listFooter"));
    footer_->hide();
    foot->addWidget(footer_, 1);
    // Starts as page 1 of 1 and gets its real figures from the first setView.
    pager_ = new Pager(
        1, 1,
        [this](int page) {
          if (setup_.onPage) setup_.onPage(page);
        },
        content);
    foot->addWidget(pager_, 0, Qt::AlignRight);
    contentColumn->addLayout(foot);
  } else if (setup_.paging == ListPaging::loadMore) {
    loadMore_ = new QPushButton(content);
    loadMore_->setObjectName(QStringLiteral("listLoadMore"));
    setUiRole(loadMore_, UiRole::outlinedButton);
    connect(loadMore_, &QPushButton::clicked, this, [this] {
      if (setup_.onLoadMore) setup_.onLoadMore();
    });
    contentColumn->addWidget(loadMore_, 0, Qt::AlignHCenter);
  }
  empty_ = new EmptyState({}, setup_.emptyIcon ? setup_.emptyIcon() : QIcon(),
                          {.body = QString(), .action = setup_.emptyAction});
  states_ = new PageStates(content, {.onRetry = setup_.onRetry, .empty = empty_});
  if (setup_.side != nullptr) {
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(14);
    // Top alignment lets the rows' panel and the side panel each keep their own height; without it
    // the shorter would be stretched to match the taller.
    main->addWidget(new Panel(states_, {}, body), 1, Qt::AlignTop);
    main->addWidget(setup_.side, 0, Qt::AlignTop);
    column->addLayout(main);
  } else {
    column->addWidget(new Panel(states_, {}, body));
  }
  // Takes up the spare height, so a short list stays at the top of the page.
  column->addStretch(1);
  scroll->setWidget(body);
  scroll_ = scroll;
  if (setup_.paging == ListPaging::loadMore) {
    // Both signals are needed: the value changes when the user scrolls, the range when rows arrive
    // or the window is resized, which can bring the end into reach without any scrolling.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreNearEnd(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { loadMoreNearEnd(); });
  }

  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // F5 works only while the focus is in this frame or its children, so two lists in one window do
  // not compete for the key.
  refresh->setContext(Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, [this] {
    if (setup_.onRefresh) setup_.onRefresh();
  });
  // Has to come last: it reads the table, the selection bar and the bulk buttons, which must all
  // exist by then.
  render();
}

SfSearch* ListFrame::addSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString&)> onChanged,
                               std::chrono::milliseconds pause) {
  auto* search = new SfSearch(std::move(scheduler), std::move(onChanged), 300, this, pause);
  // Down moves the focus into the rows and keeps a current row if there is one. Otherwise it picks
  // the first, and an empty table only takes the focus.
  connect(search, &SfSearch::downPressed, this, [this] {
    table_->setFocus();
    if (!table_->currentIndex().isValid() && table_->model()->rowCount() > 0) {
      table_->setCurrentIndex(table_->model()->index(0, 0));
    }
  });
  filters_->addWidget(search);
  search_ = search;
  // Needed for the way back: eventFilter sees the table's Escape only through this, so a list
  // without a search field leaves that key to the table.
  table_->installEventFilter(this);
  return search;
}

bool ListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress && search_ != nullptr) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Only a plain Escape is taken, and returning true keeps it from the table. With a modifier it
    // goes on as usual.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      search_->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  return Live<QWidget>::eventFilter(watched, event);
}

SfRangePicker* ListFrame::addRange(DayRange value, std::function<void(const DayRange&)> onChanged,
                                   std::function<QDate()> today) {
  auto* picker = new SfRangePicker(value, std::move(onChanged), std::move(today), this);
  filters_->addWidget(picker);
  return picker;
}

// The caption is created empty and handed back through `label`, for the caller to set its text;
// pass null when it is not wanted.
QComboBox* ListFrame::addDropDown(QLabel** label, std::function<void(const std::optional<QString>&)> onChosen) {
  auto* holder = new QWidget(this);
  auto* stack = new QVBoxLayout(holder);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(2);
  auto* caption = plainTextLabel(holder);
  auto* box = new QComboBox(holder);
  box->setFixedWidth(200);
  caption->setBuddy(box);
  stack->addWidget(caption);
  stack->addWidget(box);
  filters_->addWidget(holder);
  if (label != nullptr) *label = caption;
  connect(box, &QComboBox::currentIndexChanged, this, [box, onChosen = std::move(onChosen)] {
    const QVariant data = box->currentData();
    // An entry stored without data reports no value, which is how setChoices stores a choice that
    // has none. An empty string is still a value and is passed on as one.
    if (onChosen) onChosen(data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt);
  });
  return box;
}

ChoiceRow* ListFrame::addChips(std::function<void(const std::optional<QString>&)> onChosen, bool segments) {
  auto* row = new ChoiceRow(segments, std::move(onChosen), this);
  filters_->addWidget(row);
  return row;
}

void ListFrame::addFilterWidget(QWidget* widget) {
  widget->setParent(this);
  filters_->addWidget(widget);
}

// Called on scrolling, on range changes and after each view. The stored view is what holds back a
// second request, so the screen should hand in one with loadingMore set as soon as it starts
// loading. After a failure nothing is asked for automatically; the button remains for that.
void ListFrame::loadMoreNearEnd() {
  constexpr int kNearEnd = 400;
  if (!setup_.onLoadMore || !view_.hasMore || view_.loadingMore || view_.loadMoreFailed) return;
  // A hidden list does not fetch further pages in the background.
  if (view_.state != PageState::content || !isVisible()) return;
  const QScrollBar* bar = scroll_->verticalScrollBar();
  // With a maximum of 2000, a value of 1650 leaves 350 and asks, while 1600 leaves 400 and does
  // not. Rows that fit without scrolling leave 0, so the next page is asked for at once.
  if (bar->maximum() - bar->value() < kNearEnd) setup_.onLoadMore();
}

void ListFrame::setChoices(QComboBox* box, const std::vector<Choice>& choices, const std::optional<QString>& chosen) {
  // Filling is not choosing: the screen hears only the user's picks.
  const QSignalBlocker quiet(box);
  // Entries count as the same when number, order, texts and values all agree; an entry without a
  // value matches only one stored without data.
  bool same = box->count() == static_cast<int>(choices.size());
  for (int i = 0; same && i < box->count(); ++i) {
    const Choice& choice = choices[static_cast<std::size_t>(i)];
    const QVariant data = box->itemData(i);
    same = box->itemText(i) == choice.label &&
           (choice.value ? data.isValid() && data.toString() == *choice.value : !data.isValid());
  }
  if (!same) {
    box->clear();
    for (const Choice& choice : choices)
      box->addItem(choice.label, choice.value ? QVariant(*choice.value) : QVariant());
  }
  // Stays at the first entry when the chosen value is not offered. If two entries carry the same
  // value, the later one is shown.
  int index = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].value == chosen) index = static_cast<int>(i);
  }
  box->setCurrentIndex(index);
}

void ListFrame::addFilter(QWidget* widget) { filters_->addWidget(widget); }

void ListFrame::setView(const ListFrameView& view) {
  view_ = view;
  heading_->setTitle(view.title);
  heading_->setSubtitle(view.subtitle);
  if (export_ != nullptr) {
    export_->setLabel(view.exportLabel);
    export_->setVisible(view.exportShown);
  }
  // Cards are made as needed, reused and never removed. Eight stats give six cards and the last
  // two are not shown; a later view with two stats hides four cards, which keep their old contents
  // until used again.
  while (cards_.size() < view.stats.size() && cards_.size() < static_cast<std::size_t>(kMostCards)) {
    auto* card = new StatCard({}, {});
    cards_.push_back(card);
    stats_->addWidget(card);
  }
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    StatCard* card = cards_[i];
    card->setVisible(i < view.stats.size());
    if (i >= view.stats.size()) continue;
    card->setLabel(view.stats[i].label);
    card->setValue(view.stats[i].value);
    card->setHint(view.stats[i].hint);
    card->setOnTap(view.stats[i].onTap);
  }
  stats_->setVisible(!view.stats.empty());
  // Comes after the cards' visibility is settled, so that the grid arranges them as they now
  // stand.
  stats_->relayout();

  refreshStrip_->parentWidget()->setVisible(view.refreshFailed);
  staleMark_->setVisible(view.stale);

  // The texts and icon are refreshed only while the empty state is the one on show; other states
  // leave them as they were.
  if (view.state == PageState::empty) {
    empty_->setTitle(view.emptyTitle);
    empty_->setBody(view.emptyBody);
    if (setup_.emptyIcon) empty_->setIcon(setup_.emptyIcon());
  }
  if (pager_ != nullptr) pager_->setPage(view.page, view.pages);
  if (footer_ != nullptr) {
    footer_->setText(view.footer.value_or(QString()));
    footer_->setVisible(view.footer.has_value());
  }
  if (loadMore_ != nullptr) {
    // Stays visible after a failure even if hasMore is false, because pressing it is the way to
    // try again.
    loadMore_->setVisible(view.hasMore || view.loadMoreFailed);
    loadMore_->setEnabled(!view.loadingMore);
  }
  states_->setState(view.state, view.error);
  if (setup_.paging == ListPaging::loadMore) {
    // After the layouts took in the new rows, the list may still end inside the view.
    QTimer::singleShot(0, this, [this] { loadMoreNearEnd(); });
  }
  // Happens once, at the first view with content. The flag is set even when the focus is left
  // where it is, so later refreshes do not pull the keyboard into the rows.
  if (view.state == PageState::content && !focusedOnce_) {
    // The keyboard starts in the rows, unless the user is already typing somewhere in the list.
    focusedOnce_ = true;
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus)) table_->setFocus();
  }
  // Follows the storing of view_, because the "load more" label depends on whether the last load
  // failed.
  render();
}

// Reached from the table's ticksChanged signal and from render, so the count follows both the
// ticks and the texts of the moment.
void ListFrame::renderSelection() {
  const PosStrings strings = t(this);
  const qsizetype count = table_->ticks().count();
  selectionBar_->setVisible(count > 0);
  selectedText_->setText(strings(setup_.selectedKey, {{QStringLiteral("count"), QString::number(count)}}));
}

void ListFrame::render() {
  const PosStrings strings = t(this);
  refreshStrip_->setText(strings("kit.refreshFailed"));
  refreshRetry_->setText(buttonLabel(strings("kit.retry")));
  staleMark_->setText(strings("kit.stale"));
  setTextStyle(staleMark_, &TextTheme::bodySmall);
  setInk(staleMark_, &AppColors::inkMuted);
  for (std::size_t i = 0; i < bulkButtons_.size(); ++i) {
    const QString label = buttonLabel(strings(setup_.bulk[i].labelKey));
    // A BusyButton gets its text through its own setLabel, so the two kinds of bulk button have to
    // be told apart here.
    if (auto* busy = qobject_cast<BusyButton*>(bulkButtons_[i])) {
      busy->setLabel(label);
    } else {
      bulkButtons_[i]->setText(label);
    }
  }
  clearSelection_->setText(buttonLabel(strings("kit.clearSelection")));
  if (loadMore_ != nullptr) {
    loadMore_->setText(buttonLabel(strings(view_.loadMoreFailed ? "kit.loadMoreFailed" : "kit.loadMore")));
  }
  table_->tableModel()->setStrings(strings);
  if (footer_ != nullptr) {
    setTextStyle(footer_, &TextTheme::bodySmall);
    setInk(footer_, &AppColors::inkMuted);
  }
  renderSelection();
}

}  // namespace ivrelt

#include "moc_list_frame.cpp"
