#pragma once
// One payment beside the payments list: its header with "Open order", the badges, the facts,
// the references with copy, the actions (ask the gateway, refund), the refunds against its order
// and the gateway's event log. The page makes a new one for each payment it opens.
#include <QIcon>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/access/shop_access.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/transactions/model/transactions_view.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace ivrelt {

class BusyButton;
class DetailFrame;
class PageStates;
class Panel;
class PaymentCommands;
class ProviderContainer;
class InfoRow;
class DataTable;
class StatusBadge;
class Watch;
class WidgetFeedback;

struct PaymentPanelSetup {
  std::function<GatewayLabel()> gatewayLabel;
  std::function<void()> refresh;
  OpenRoute open = {};
};

class PaymentDetailPanel : public Live<QWidget> {
  Q_OBJECT

 public:
  PaymentDetailPanel(ProviderContainer& container, QString paymentId, PaymentPanelSetup setup,
                     QWidget* parent = nullptr);
  ~PaymentDetailPanel() override;

  const QString& paymentId() const { return id_; }
  const std::optional<PaymentDetailView>& view() const { return view_; }
  PageStates* states() const { return states_; }
  DetailFrame* frame() const { return frame_; }
  QPushButton* openOrderButton() const { return openOrder_; }
  BusyButton* requeryButton() const { return requery_; }
  BusyButton* refundButton() const { return refund_; }
  DataTable* eventsTable() const { return events_; }
  DataTable* refundsTable() const { return refunds_; }
  QWidget* factRows() const { return facts_; }
  QWidget* referenceRows() const { return references_; }
  QLabel* processingNote() const { return processing_; }

  QCoro::Task<> requery();
  QCoro::Task<> refund();

 protected:
  void render() override;

 private:
  // The payment's answer is drawn after whatever else landed in the same turn of the event loop
  // (the page's figures and list), so the panel is laid out once, in its final place.
  void renderSoon();
  // The glyphs change with the theme only, and are painted before the payment arrives.
  void renderIcons();
  ProviderContainer& container_;
  QString id_;
  PaymentPanelSetup setup_;
  std::optional<ShopAccess> access_;
  std::optional<PaymentDetailView> view_;
  QString iconsFor_;
  QIcon requeryIcon_;
  QIcon refundIcon_;
  bool renderQueued_ = false;
  std::unique_ptr<WidgetFeedback> feedback_;
  PaymentCommands* commands_;
  PageStates* states_;
  QScrollArea* scroll_;
  DetailFrame* frame_;
  QPushButton* openOrder_;
  BusyButton* requery_;
  BusyButton* refund_;
  QWidget* badgeRow_;
  std::vector<StatusBadge*> badges_;
  // A row for every kind of fact and both references, made with the panel: the answer only
  // fills and shows them.
  QWidget* facts_;
  std::vector<InfoRow*> factRows_;
  QLabel* gatewaySaid_;
  QWidget* references_;
  std::vector<QWidget*> referenceRows_;
  Panel* refundsPanel_;
  DataTable* refunds_;
  QLabel* processing_;
  Panel* eventsPanel_;
  DataTable* events_;
  QLabel* noEvents_;
  Watch* watch_;
};

}  // namespace ivrelt
