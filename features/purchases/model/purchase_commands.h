#pragma once
// The commands of one purchase order's page: place and cancel after asking, and the receive,
// price review and return dialogs through their launchers. A recorded delivery is followed by
// the price review at once. What they change is invalidated; failures go to the feedback.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/api/generated/models/purchases.h"

class QWidget;

namespace ivrelt {

namespace api {
class AppPosClient;
}

class Feedback;
class Invalidator;

// The dialogs the page opens over itself, each given the order as shown when pressed and the
// shop's currency. Receive and return answer true when they recorded something.
struct PurchaseLaunchers {
  std::function<QCoro::Task<bool>(QWidget* over, api::PurchaseOrderDetailDto order, QString currency)> receive;
  std::function<QCoro::Task<>(QWidget* over, QString orderId, QString currency)> review;
  std::function<QCoro::Task<bool>(QWidget* over, api::PurchaseOrderDetailDto order, QString currency)> returnGoods;
};
// Until the dialogs are installed: each answers false at once.
PurchaseLaunchers standInLaunchers();

class PurchaseCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
    PurchaseLaunchers launchers;
    // The widget the dialogs open over; none in a test that records the launchers.
    QWidget* over = nullptr;
  };

  PurchaseCommands(Deps deps, QString orderId, QObject* parent);

  QCoro::Task<> place(api::PurchaseOrderDetailDto order);
  QCoro::Task<> cancel(api::PurchaseOrderDetailDto order);
  QCoro::Task<> receive(api::PurchaseOrderDetailDto order, QString currency);
  QCoro::Task<> reviewPrices(QString currency);
  QCoro::Task<> returnGoods(api::PurchaseOrderDetailDto order, QString currency);
  // The order and its returns are fetched again.
  void refresh();

 private:
  // True when the call succeeded; a failure is shown while the page stands.
  QCoro::Task<bool> attemptCall(QCoro::Task<api::PurchaseOrderDetailDto> call);

  Deps deps_;
  QString orderId_;
};

}  // namespace ivrelt
