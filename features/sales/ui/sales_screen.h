#pragma once
// The counter's sales list: a range of shop days filtered by search, register and tender, a page
// of 20 at a time, the range's summary and the CSV export, on the kit's list frame. It stays
// under a sale's detail with its filters; leaving the list altogether starts the next visit
// afresh.
#include <QWidget>

#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/list_view.h"
#include "core/ui/live.h"
#include "features/sales/model/sales_list.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace ivrelt {

class DataTable;
class ListFrame;
class SfRangePicker;
class SfSearch;
class TableModel;
class Watch;

class SalesScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SalesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~SalesScreen() override;

  const SalesFilter& filter() const { return filter_; }
  // The range picker's answer, as if picked.
  void pickRange(const DayRange& range);
  // The widgets tests drive.
  QLineEdit* searchField() const;
  QComboBox* registerBox() const { return registers_; }
  QComboBox* tenderBox() const { return tenders_; }
  QWidget* exportButton() const;
  // The cards shown, as the view model made them.
  const std::vector<ListStat>& cards() const;
  DataTable* table() const;
  TableModel* rows() const { return model_; }
  QWidget* shownPart() const;

 protected:
  void render() override;

 private:
  void setFilter(const SalesFilter& filter);
  void follow();
  QCoro::Task<> exportCsv();

  ProviderContainer& container_;
  OpenRoute open_;
  SalesFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  SfRangePicker* range_;
  QLabel* registerLabel_;
  QComboBox* registers_;
  QLabel* tenderLabel_;
  QComboBox* tenders_;
  Watch* contextWatch_;
  Watch* pageWatch_;
  Watch* profitWatch_;
};

}  // namespace ivrelt
