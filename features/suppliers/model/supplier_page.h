#pragma once
// One supplier's page: the supplier in full (dropped when unwatched), which heading actions a
// member sees, the rows of its recent orders and payments, and the page's commands: switching
// the supplier off or on and linking it as a customer, each followed by a refresh.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/suppliers.h"
#include "core/state/provider_container.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

class Feedback;
class Invalidator;

extern const Family<FutureProvider<api::SupplierDetailDto>, QString> supplierProvider;

struct SupplierHeadingActions {
  bool openPartner = false;
  bool alsoCustomer = false;
  bool moneyReceived = false;
  bool oldDue = false;
  bool newOrder = false;
  bool pay = false;
  bool more = false;
  friend bool operator==(const SupplierHeadingActions&, const SupplierHeadingActions&) = default;
};
SupplierHeadingActions supplierHeadingActions(const api::SupplierDetailDto& supplier, bool canManage, bool canDues);

// The editor with this supplier chosen.
QString supplierNewOrderRoute(const QString& supplierId);
// The purchase orders list filtered to this supplier.
QString supplierOrdersRoute(const QString& supplierId);

std::vector<ColumnSpec> supplierOrderColumns();
TableRow supplierOrderRow(const PosStrings& strings, const api::PurchaseOrderDto& order, const QString& currency);
std::vector<ColumnSpec> supplierPaymentColumns();
inline constexpr int kSupplierVoucherColumn = 5;
TableRow supplierPaymentRow(const PosStrings& strings, const api::SupplierPaymentDto& payment, const QString& currency);

class SupplierCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  SupplierCommands(Deps deps, QString supplierId, QObject* parent);

  // Asks, then sends only the switch, then refreshes; a failure is shown and changes nothing.
  QCoro::Task<> toggleActive(api::SupplierDetailDto supplier);
  // Makes a customer of the supplier; when the service names a customer with its phone, asks once
  // and links that one. True when linked (and refreshed).
  QCoro::Task<bool> linkAsCustomer(api::SupplierDetailDto supplier);
  // The supplier and every statement shown are fetched again.
  void refresh();

 private:
  Deps deps_;
  QString supplierId_;
};

}  // namespace ivrelt
