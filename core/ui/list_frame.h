#pragma once
// The frame of every back-office list: heading with its actions and export, the stat strip, the
// filter bar (search, range, drop-downs, chips, segments), a strip for a refresh that failed,
// the selection bar with its bulk actions, the rows in their page states, and a pager or "load
// more" under them. The screen makes it once from a setup, adds its filters, and on each change
// hands it a plain view (ListFrameView) computed by its view model.
//
// Keys: Up/Down and Enter in the rows (the search field's Down enters them, Escape goes back to
// it), F5 refreshes; the current row is marked while the rows have the focus.
#include <QIcon>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/format/day_range.h"
#include "core/list/debounce.h"
#include "core/sse/scheduler.h"
#include "core/ui/data_table.h"
#include "core/ui/list_view.h"
#include "core/ui/live.h"
#include "core/ui/page_states.h"

class QComboBox;
class QHBoxLayout;
class QLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class FlowRow;
class EmptyState;
class NoticeStrip;
class Pager;
class SfHeading;
class SfRangePicker;
class SfSearch;
class StatCard;
class TableModel;
class WrapGrid;

struct ListFrameSetup {
  DataTableOptions table = {};
  ListPaging paging = ListPaging::pager;
  std::function<void(int page)> onPage = {};
  std::function<void()> onLoadMore = {};
  // F5, and the retry of the failed-refresh strip.
  std::function<void()> onRefresh = {};
  // The failure's "Try again".
  std::function<void()> onRetry = {};
  // Without it there is no export button.
  std::function<QCoro::Task<>()> onExport = {};
  // Drawn again at each empty state, in the theme's colours of the moment.
  std::function<QIcon()> emptyIcon = {};
  std::vector<BulkAction> bulk = {};
  // The selection bar's text, with the selection's size as {count}.
  const char* selectedKey = "kit.selected";
  // Heading actions before and after the export button, in order.
  QList<QWidget*> actionsBefore = {};
  QList<QWidget*> actionsAfter = {};
  // Under the empty state's texts (an "add" or "clear filters" button); the screen shows or hides it.
  QWidget* emptyAction = nullptr;
  // The heading's back arrow (a list opened filtered from another page); none without it.
  std::function<void()> onBack = {};
  // Beside the rows, 14 to their right, top-aligned (the panel of a picked row); the screen shows
  // or hides it.
  QWidget* side = nullptr;
};

class ChoiceRow;

class ListFrame : public Live<QWidget> {
  Q_OBJECT

 public:
  ListFrame(TableModel* model, ListFrameSetup setup, QWidget* parent = nullptr);

  // The filter bar's pieces, in the order added.
  SfSearch* addSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString&)> onChanged,
                      std::chrono::milliseconds pause = kSearchPause);
  SfRangePicker* addRange(DayRange value, std::function<void(const DayRange&)> onChanged, std::function<QDate()> today);
  // A labelled drop-down; `onChosen` gets the value of the entry the user picks.
  QComboBox* addDropDown(QLabel** label, std::function<void(const std::optional<QString>&)> onChosen);
  // Chips (one chosen at a time) or a segmented control.
  ChoiceRow* addChips(std::function<void(const std::optional<QString>&)> onChosen, bool segments = false);
  // Any other part of the filter bar (a filters button, a row of chips), taken over.
  void addFilterWidget(QWidget* widget);
  // Refills a drop-down only when its entries changed, so an answer arriving while it is open
  // leaves it open; then shows the chosen entry (the first when the chosen one is not offered).
  static void setChoices(QComboBox* box, const std::vector<Choice>& choices, const std::optional<QString>& chosen);
  // A piece of the screen's own at the end of the filter bar (a "clear filters" button).
  void addFilter(QWidget* widget);

  void setView(const ListFrameView& view);
  const ListFrameView& view() const { return view_; }

  DataTable* table() const { return table_; }
  PageStates* states() const { return states_; }
  Pager* pager() const { return pager_; }
  QPushButton* loadMoreButton() const { return loadMore_; }
  BusyButton* exportButton() const { return export_; }
  SfHeading* heading() const { return heading_; }
  const std::vector<StatCard*>& statCards() const { return cards_; }
  NoticeStrip* refreshStrip() const { return refreshStrip_; }
  QWidget* selectionBar() const { return selectionBar_; }
  QLabel* footer() const { return footer_; }
  // In the order of the setup's bulk actions, for a screen that shows them by permission.
  const std::vector<QPushButton*>& bulkButtons() const { return bulkButtons_; }

 protected:
  void render() override;
  // Escape in the rows goes back to the search.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void renderSelection();
  // With "load more": asks for the next page once less than this is left below the view.
  void loadMoreNearEnd();

  ListFrameSetup setup_;
  ListFrameView view_;
  SfHeading* heading_;
  BusyButton* export_ = nullptr;
  WrapGrid* stats_;
  std::vector<StatCard*> cards_;
  FlowRow* filters_;
  NoticeStrip* refreshStrip_;
  QPushButton* refreshRetry_;
  QLabel* staleMark_;
  QWidget* selectionBar_;
  QLabel* selectedText_;
  QPushButton* clearSelection_;
  std::vector<QPushButton*> bulkButtons_;
  DataTable* table_;
  EmptyState* empty_;
  PageStates* states_;
  Pager* pager_ = nullptr;
  QLabel* footer_ = nullptr;
  QPushButton* loadMore_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* search_ = nullptr;
  bool focusedOnce_ = false;
};

class CountChip;

// Chips or segments: one entry chosen, "All" first when the screen gives one with no value.
class ChoiceRow : public QWidget {
  Q_OBJECT

 public:
  // `wrap`: the chips go on to further lines where the row is narrower than they are.
  ChoiceRow(bool segments, std::function<void(const std::optional<QString>&)> onChosen, QWidget* parent = nullptr,
            bool wrap = false);
  void setChoices(const std::vector<Choice>& choices, const std::optional<QString>& chosen);
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  // The button of a choice as the chip with its figure.
  CountChip* chip(std::size_t index) const;

 private:
  bool segments_;
  std::function<void(const std::optional<QString>&)> onChosen_;
  std::vector<Choice> choices_;
  std::vector<QPushButton*> buttons_;
  QLayout* row_;
};

}  // namespace ivrelt
