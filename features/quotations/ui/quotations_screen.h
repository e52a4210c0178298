#pragma once
// The counter's quotations: a search, the status chips and a page of 20 at a time; a row opens
// the quotation. Each visit starts afresh with no search, every status and page 1.
#include <QFrame>
#include <QWidget>

#include <memory>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/quotations/model/quotation_rules.h"

class QLabel;
class QLineEdit;

namespace ivrelt {

class ChoiceTile;
class ElidedLabel;
class EmptyState;
class PageFrame;
class PageStates;
class Pager;
class QuotationPause;
class RowList;
class StatusBadge;
class Watch;

class QuotationRowWidget : public Live<QFrame> {
  Q_OBJECT

 public:
  explicit QuotationRowWidget(QWidget* parent = nullptr);
  void setRow(QuotationRowView row, OpenRoute open);
  const QuotationRowView& row() const { return row_; }

 protected:
  void render() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QuotationRowView row_;
  OpenRoute open_;
  QLabel* number_;
  QLabel* created_;
  ElidedLabel* customer_;
  QLabel* phone_;
  QLabel* until_;
  StatusBadge* status_;
  QLabel* total_;
};

class QuotationsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  QuotationsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~QuotationsScreen() override;

  const QuotationsFilter& filter() const { return filter_; }
  QLineEdit* searchField() const { return search_; }
  // "All", then open, expired, converted and cancelled.
  const std::vector<ChoiceTile*>& chips() const { return chips_; }
  RowList* rows() const { return rows_; }
  Pager* pager() const { return pager_; }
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
  std::unique_ptr<QuotationPause> debounce_;

  PageFrame* page_;
  QLineEdit* search_;
  std::vector<ChoiceTile*> chips_;
  PageStates* list_;
  EmptyState* empty_;
  RowList* rows_;
  Pager* pager_;
  Watch* pageWatch_;
};

}  // namespace ivrelt
