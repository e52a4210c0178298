#pragma once
// The counter's quotations: a search, the status chips and a page of 20 at a time on the kit's
// list frame; a row opens the quotation. Each visit starts afresh with no search, every status
// and page 1.
#include <QWidget>

#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/quotations/model/quotation_rules.h"

class QLineEdit;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class DataTable;
class ListFrame;
class Pager;
class SfSearch;
class TableModel;
class Watch;

class QuotationsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  QuotationsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~QuotationsScreen() override;

  const QuotationsFilter& filter() const { return filter_; }
  QLineEdit* searchField() const;
  // "All", then open, expired, converted and cancelled.
  const std::vector<QPushButton*>& chips() const;
  TableModel* rows() const { return model_; }
  DataTable* table() const;
  Pager* pager() const;
  QWidget* shownPart() const;
  void choosePage(int page);

 protected:
  void render() override;

 private:
  void setFilter(const QuotationsFilter& filter);
  void follow();

  ProviderContainer& container_;
  OpenRoute open_;
  QuotationsFilter filter_;
  TableModel* model_;
  ListFrame* frame_;
  SfSearch* search_;
  ChoiceRow* chips_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
