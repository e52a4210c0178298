#pragma once
// The serial numbers card of an order: its units with their warranty ends, and the scan fields of
// the lines that still lack serials, while the order has not left the shop.
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/shipping.h"

namespace ivrelt {

class MobileStrings;

enum class SerialsLoad { loading, failed, loaded };

struct SerialUnitView {
  QString serial;
  QString warranty;
};

struct SerialLineView {
  QString orderItemId;
  QString name;
  qint64 missing = 0;
  bool field = false;  // a scan field; else the "still to scan" line
  QString label;       // the field's label, or the warning line
  QString scanned;     // "2 of 3 scanned" under a field
};

struct SerialsCardView {
  bool shown = false;
  bool failed = false;  // the load failed: the card offers a retry
  bool entryOpen = false;
  bool save = false;
  QString hint;
  std::vector<SerialUnitView> units;
  std::vector<SerialLineView> lines;
};

// `fields` holds each line's typed text by order item id.
SerialsCardView serialsCardView(const MobileStrings& strings, SerialsLoad load, const api::OrderSerialsDto* data,
                                const QString& status, bool canUpdate, const QHash<QString, QString>& fields);

// The lines whose field gives at least one serial, in the data's order; none when no line does.
std::optional<api::AssignSerialsDto> serialsToSave(const api::OrderSerialsDto& data,
                                                   const QHash<QString, QString>& fields);

namespace api {
class AppClient;
}  // namespace api

// The pane's reads and writes beside the order itself; each fails with an ApiProblem.
QCoro::Task<api::OrderSerialsDto> fetchOrderSerials(std::shared_ptr<api::AppClient> client, QString orderId);
QCoro::Task<api::OrderSerialsDto> assignOrderSerials(std::shared_ptr<api::AppClient> client, QString orderId,
                                                     api::AssignSerialsDto body);
QCoro::Task<std::vector<api::ShipmentDto>> fetchOrderShipments(std::shared_ptr<api::AppClient> client, QString orderId);

}  // namespace ivrelt
