#pragma once
// The serial numbers of an order's units, and the scan fields of the lines still without them.
// Made anew by the pane for each order and status, so every status change loads again.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/orders_actions.h"
#include "features/orders/model/order_serials.h"
#include "features/orders/ui/order_cards.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ivrelt {

namespace api {
class AppClient;
}

class OrderSerialsCard : public OrderCard {
  Q_OBJECT

 public:
  // `saved` runs after a save the service took (the pane reloads the order).
  OrderSerialsCard(std::shared_ptr<api::AppClient> client, QString orderId, QString status, bool canUpdate,
                   std::function<void()> saved, QWidget* parent = nullptr);

  SerialsLoad load() const { return load_; }
  const SerialsCardView& view() const { return view_; }
  QPlainTextEdit* field(const QString& orderItemId) const { return fields_.value(orderItemId); }
  BusyButton* saveButton() const { return save_; }
  QPushButton* retryButton() const { return retry_; }
  // Loads again (also the pane's refresh).
  void reload();

 private:
  QCoro::Task<> fetch(int generation);
  QCoro::Task<> save();
  void redraw();
  QHash<QString, QString> typed() const;

  std::shared_ptr<api::AppClient> client_;
  QString orderId_;
  QString status_;
  bool canUpdate_;
  std::function<void()> saved_;
  SerialsLoad load_ = SerialsLoad::loading;
  std::optional<api::OrderSerialsDto> data_;
  SerialsCardView view_;
  int generation_ = 0;
  BusyButton* save_;
  QLabel* hint_;
  QLabel* units_;
  QWidget* linesBox_;
  QVBoxLayout* lines_;
  QHash<QString, QPlainTextEdit*> fields_;
  QHash<QString, QLabel*> labels_;
  QHash<QString, QLabel*> counts_;
  QLabel* failed_;
  QPushButton* retry_;
};

}  // namespace ivrelt
