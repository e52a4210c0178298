#pragma once
// What the payments page and a payment's panel do beyond reading: the refresh of every list,
// figure and the open payment; the export's fetch; and asking the gateway again about a payment.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "features/transactions/model/payments_data.h"

namespace ivrelt {

namespace api {
class AppClient;
}

class Feedback;
class Invalidator;

// Every held page of both lists, every period's figures, and the open payment.
void refreshPayments(Invalidator& invalidator, const std::optional<QString>& openPayment);

std::function<QCoro::Task<QString>()> paymentsExportFetch(std::shared_ptr<api::AppClient> client,
                                                          const PaymentsQuery& query, int days);

struct PaymentCommandsDeps {
  // Read when a command runs: the client of the shop of that moment.
  std::function<std::shared_ptr<api::AppClient>()> client;
  Feedback& feedback;
  // The page's refresh and the order's own screens.
  std::function<void()> refresh;
  std::function<void(const std::optional<QString>& orderId)> orderChanged = {};
};

class PaymentCommands : public QObject {
  Q_OBJECT

 public:
  PaymentCommands(PaymentCommandsDeps deps, QObject* parent = nullptr);

  // After a yes: the gateway's word as a notice, then the page and the order load again. A
  // problem is shown and nothing is refreshed.
  QCoro::Task<> requery(QString paymentId, QString gateway, std::optional<QString> orderId);
  // After a refund went out.
  void refunded(const std::optional<QString>& orderId);

 private:
  PaymentCommandsDeps deps_;
};

}  // namespace ivrelt
