#pragma once
// The orders page's writes and its export, without widgets: confirm or book the ticked orders in
// bulk, and fetch the filtered orders as CSV. The page shows what they give back.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/form/opening_key.h"
#include "features/orders/model/orders_query.h"
#include "features/orders/model/orders_screen_model.h"

namespace ivrelt {

namespace api {
class AppClient;
}

class PosStrings;

// What a bulk request came to: its toast and the orders it left as they were, or its failure.
struct BulkOutcome {
  std::exception_ptr failure;
  QString toast;
  bool good = false;
  QString problemsTitle;
  std::vector<BulkProblemLine> problems;
};

// `rows` are the loaded rows, for the numbers of the orders that did not change.
QCoro::Task<BulkOutcome> confirmOrders(std::shared_ptr<api::AppClient> client, QStringList ids,
                                       std::vector<api::AppOrderRowDto> rows, PosStrings strings);
QCoro::Task<BulkOutcome> bookCouriers(std::shared_ptr<api::AppClient> client, QStringList ids, QString key,
                                      std::vector<api::AppOrderRowDto> rows, PosStrings strings);

// The key of a bulk courier booking: kept while the same orders are retried after an answer
// that leaves the outcome unknown, so an answer lost on the way does not queue them twice; a
// new selection, a known refusal or a success starts anew.
class BulkBookKey {
 public:
  QString keyFor(const QStringList& ids);
  void settled(const std::exception_ptr& failure);

 private:
  QStringList ids_;
  QString key_;
};

// The export of the query's orders, its window taken when it is made.
std::function<QCoro::Task<QString>()> ordersExportFetch(std::shared_ptr<api::AppClient> client,
                                                        const OrdersQuery& query);

}  // namespace ivrelt
