#pragma once
// One quotation: its lines and money, printing it, and while it may still be sold, editing its
// items, selling it at the till and (while open) cancelling it.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/pos_quotations.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/quotations/model/quotation_rules.h"

class QLabel;

namespace ivrelt {

class BusyButton;
class DetailFrame;
class PageStates;
class RowList;
class Watch;

class QuotationScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  QuotationScreen(ProviderContainer& container, QString id, OpenRoute open, QWidget* parent = nullptr);

  // None until the quotation is shown.
  const std::optional<QuotationActions>& actions() const { return actions_; }
  QWidget* shownPart() const;
  BusyButton* printButton() const { return print_; }
  BusyButton* cancelButton() const { return cancel_; }
  BusyButton* editButton() const { return edit_; }
  BusyButton* sellButton() const { return sell_; }
  RowList* infoLines() const { return info_; }
  QString expiredText() const;
  QString subtitleText() const;
  DetailFrame* frame() const { return frame_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> print();
  QCoro::Task<> cancelQuotation();
  QCoro::Task<> editItems();
  QCoro::Task<> sell();
  void step(int by);
  const api::QuotationDto* quotation() const;
  void fill(const PosStrings& strings, const api::QuotationDto& quotation);

  ProviderContainer& container_;
  QString id_;
  OpenRoute open_;
  std::optional<QuotationActions> actions_;

  PageStates* states_;
  DetailFrame* frame_;
  BusyButton* print_;
  BusyButton* cancel_;
  BusyButton* edit_;
  BusyButton* sell_;
  QLabel* expired_;
  RowList* lines_;
  RowList* info_;
  Watch* watch_;
};

}  // namespace ivrelt
