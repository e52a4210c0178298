#pragma once
// The counter's sales list: a range of shop days filtered by search, register and tender, a page
// of 20 at a time, the range's summary and the CSV export. It stays under a sale's detail with
// its filters; leaving the list altogether starts the next visit afresh.
#include <QFrame>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/sales/model/sales_list.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class BusyButton;
class ElidedLabel;
class EmptyState;
class PageFrame;
class PageStates;
class Pager;
class RowList;
class SalesSearch;
class StatCard;
class StatusBadge;
class Watch;
class WrapGrid;

// One sale of the list; a click opens it.
class SaleRowWidget : public Live<QFrame> {
  Q_OBJECT

 public:
  explicit SaleRowWidget(QWidget* parent = nullptr);
  void setRow(SaleRowView row, OpenRoute open);
  const SaleRowView& row() const { return row_; }

 protected:
  void render() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SaleRowView row_;
  OpenRoute open_;
  QLabel* number_;
  QLabel* placed_;
  ElidedLabel* customer_;
  QLabel* phone_;
  QLabel* items_;
  ElidedLabel* tenders_;
  ElidedLabel* who_;
  ElidedLabel* whoRegister_;
  StatusBadge* status_;
  QLabel* net_;
  QLabel* struck_;
};

class SalesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SalesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~SalesScreen() override;

  const SalesFilter& filter() const { return filter_; }
  // The range picker's answer, as if picked.
  void pickRange(const ShopRange& range);
  // The widgets tests drive.
  QLineEdit* searchField() const { return search_; }
  QComboBox* registerBox() const { return registers_; }
  QComboBox* tenderBox() const { return tenders_; }
  QWidget* exportButton() const;
  const std::vector<SummaryCardView>& cards() const { return cards_; }
  RowList* rows() const { return rows_; }
  QWidget* shownPart() const;

 protected:
  void render() override;

 private:
  void setFilter(const SalesFilter& filter);
  void follow();
  void openRangePicker();
  QCoro::Task<> exportCsv();

  ProviderContainer& container_;
  OpenRoute open_;
  SalesFilter filter_;
  std::vector<SummaryCardView> cards_;
  std::unique_ptr<SalesSearch> debounce_;
  bool filling_ = false;

  PageStates* states_;
  PageFrame* page_;
  QPushButton* range_;
  QLineEdit* search_;
  QLabel* registerLabel_;
  QComboBox* registers_;
  QLabel* tenderLabel_;
  QComboBox* tenders_;
  BusyButton* csv_;
  WrapGrid* summary_;
  std::vector<StatCard*> cardWidgets_;
  PageStates* list_;
  EmptyState* empty_;
  RowList* rows_;
  Pager* pager_;
  Watch* contextWatch_;
  Watch* pageWatch_;
  Watch* profitWatch_;
};

}  // namespace ivrelt
