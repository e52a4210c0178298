#pragma once
// The shop's customer and supplier ledgers: four key figures, five report views (customers,
// suppliers, who owes you, whom you owe, cash in and out), their period, search and owing
// controls, the file buttons, and a page of the view's report with its totals. A row opens the
// party's own ledger.
#include <QDate>
#include <QWidget>

#include <array>
#include <functional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/ledgers/model/ledger_reports.h"

class QLabel;
class QScrollArea;

namespace ivrelt {

class ChoiceRow;
class DataTable;
class EmptyState;
class LedgerFileButtons;
class LedgerPeriodPicker;
class PageStates;
class Pager;
class SfHeading;
class SfSearch;
class StatCard;
class TableModel;
class Watch;

class LedgerReportsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  using Open = std::function<void(const QString& location)>;
  LedgerReportsScreen(ProviderContainer& container, Open open, QWidget* parent = nullptr);
  ~LedgerReportsScreen() override;

  const LedgerReportsState& state() const { return state_; }
  // Every change of the state arrives here, already at its page.
  void set(const LedgerReportsState& next);

  // The parts tests drive.
  QWidget* page() const { return page_; }
  SfHeading* heading() const { return heading_; }
  const std::array<StatCard*, 4>& cards() const { return cards_; }
  ChoiceRow* viewChips() const { return views_; }
  LedgerPeriodPicker* periodPicker() const { return picker_; }
  SfSearch* searchField() const { return search_; }
  ChoiceRow* owingChip() const { return owing_; }
  LedgerFileButtons* fileButtons() const { return files_; }
  PageStates* states() const { return states_; }
  DataTable* table(LedgerReportView view) const { return tables_[static_cast<std::size_t>(view)]; }
  DataTable* methodsTable() const { return methodsTable_; }
  Pager* pager() const { return pager_; }
  QLabel* yearNote() const { return yearNote_; }
  QScrollArea* scroller() const { return scroller_; }

 protected:
  void render() override;

 private:
  void follow();
  void showReport();
  void retry();
  void rowOpened(const QString& id);
  QString currency() const;

  ProviderContainer& container_;
  Open open_;
  std::function<QDate()> today_;
  LedgerReportsState state_;
  QScrollArea* scroller_;
  QWidget* page_;
  SfHeading* heading_;
  std::array<StatCard*, 4> cards_{};
  ChoiceRow* views_;
  LedgerPeriodPicker* picker_;
  SfSearch* search_;
  ChoiceRow* owing_;
  LedgerFileButtons* files_;
  PageStates* states_;
  EmptyState* empty_;
  QLabel* agingTitle_;
  QLabel* agingBody_;
  QLabel* yearNote_;
  QLabel* cashTitle_;
  QLabel* cashBody_;
  QLabel* methodsTitle_;
  std::array<TableModel*, 5> models_{};
  std::array<DataTable*, 5> tables_{};
  TableModel* methodsModel_;
  DataTable* methodsTable_;
  Pager* pager_;
  Watch* contextWatch_;
  Watch* reportWatch_;
};

}  // namespace ivrelt
