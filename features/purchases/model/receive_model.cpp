/*
 * Holds what is typed in the receive dialog as text per item id and works out the rest on demand:
 * arrived reads the quantity, the serial checks compare against it, and the amount, the button and
 * the body build on that. The lines are picked from the order once, at construction. The sending
 * dialog must report its progress through setSending and setHeld, since these make the quantity
 * and serial setters ignore input. body does not validate, so canSubmit has to be asked first.
 */
#include "features/purchases/model/receive_model.h"

#include <QSet>

#include <algorithm>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "features/purchases/model/purchase_detail.h"
#include "features/purchases/model/purchase_inputs.h"

namespace ivrelt {

ReceiveModel::ReceiveModel(api::PurchaseOrderDetailDto order, QString currency, const QString& stamp)
    : order_(std::move(order)), currency_(std::move(currency)), key_(QStringLiteral("po-receive-") + stamp) {
  for (const api::PurchaseItemDto& item : order_.items) {
    if (remaining(item) <= 0) continue;
    items_.push_back(item);
    // The full remainder is filled in: 10 ordered and 4 received starts as "6", so an untouched
    // dialog receives all that is left.
    quantity_.insert(item.id, QString::number(remaining(item)));
  }
}

int ReceiveModel::remaining(const api::PurchaseItemDto& item) {
  // The cast drops a fraction, so 0.5 left counts as 0 and the constructor leaves that line out.
  return static_cast<int>(item.qtyOrdered.toDouble() - item.qtyReceived.toDouble());
}

void ReceiveModel::setQuantity(const QString& itemId, const QString& text) {
  if (!frozen()) quantity_.insert(itemId, text);
}

void ReceiveModel::setSerials(const QString& itemId, const QString& text) {
  if (!frozen()) serials_.insert(itemId, text);
}

int ReceiveModel::arrived(const QString& itemId) const {
  const auto item = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.id == itemId; });
  if (item == items_.end()) return 0;
  const qint64 typed = readWholeNumber(quantity_.value(itemId)).value_or(0);
  // With 6 remaining, "9" gives 6 and "-2" gives 0. The clamp runs on the qint64 before the cast,
  // so a very long number cannot wrap around in int.
  return static_cast<int>(std::clamp<qint64>(typed, 0, remaining(*item)));
}

QStringList ReceiveModel::serialsOf(const QString& itemId) const { return receiveSerials(serials_.value(itemId)); }

bool ReceiveModel::showsSerials(const api::PurchaseItemDto& item) const {
  return item.trackSerials && arrived(item.id) > 0;
}

QString ReceiveModel::serialsHint(const PosStrings& strings, const api::PurchaseItemDto& item) const {
  const QStringList serials = serialsOf(item.id);
  // A repeated serial counts once in the hint: "A1, A1, B2" shows 2.
  const QSet<QString> distinct(serials.begin(), serials.end());
  return strings("sf.po.serialsHint", {{QStringLiteral("have"), static_cast<int>(distinct.size())},
                                       {QStringLiteral("count"), arrived(item.id)}});
}

QString ReceiveModel::serialsError(const PosStrings& strings, const api::PurchaseItemDto& item) const {
  const QStringList serials = serialsOf(item.id);
  // The repeat is tested first, so it is the message shown when there are also too many serials.
  if (const std::optional<QString> twice = repeatedSerial(serials)) {
    return strings("sf.po.serialsTwice", {{QStringLiteral("serial"), *twice}});
  }
  if (serials.size() > arrived(item.id)) return strings("sf.po.serialsTooMany");
  return {};
}

// Stricter than serialsError: too few serials give no message there, but here they fail the line
// and keep canSubmit false.
bool ReceiveModel::serialsFit(const api::PurchaseItemDto& item) const {
  if (!showsSerials(item)) return true;
  const QStringList serials = serialsOf(item.id);
  return !repeatedSerial(serials) && serials.size() == arrived(item.id);
}

bool ReceiveModel::vatValid() const {
  // VAT is optional, so a blank field passes, while "abc" and "-5" do not.
  if (vat_.trimmed().isEmpty()) return true;
  const std::optional<Decimal> vat = readAmount(vat_);
  return vat && !vat->isNegative();
}

Decimal ReceiveModel::amount() const {
  Decimal sum;
  // VAT is not part of this sum: 3 units at 120.50 and 2 at 50.00 make 461.50.
  for (const api::PurchaseItemDto& item : items_) sum += Decimal(arrived(item.id)) * parseMoney(item.unitCost);
  return sum;
}

QString ReceiveModel::buttonText(const PosStrings& strings) const {
  const bool some = std::any_of(items_.begin(), items_.end(), [&](const auto& i) { return arrived(i.id) > 0; });
  if (!some) return strings("sf.po.receive");
  return strings("sf.po.receiveAmount", {{QStringLiteral("amount"), money(amount(), currency_)}});
}

bool ReceiveModel::canSubmit() const {
  // Only a running attempt blocks here, not a held one, so a delivery with an unknown outcome can
  // be sent again.
  if (busy()) return false;
  if (!std::any_of(items_.begin(), items_.end(), [&](const auto& i) { return arrived(i.id) > 0; })) return false;
  if (!vatValid()) return false;
  return std::all_of(items_.begin(), items_.end(), [&](const auto& i) { return serialsFit(i); });
}

api::ReceivePurchaseDto ReceiveModel::body() const {
  api::ReceivePurchaseDto body;
  for (const api::PurchaseItemDto& item : items_) {
    // A line with nothing arrived is included too, with quantity 0.
    api::ReceiveLineInputDto line;
    line.itemId = item.id;
    line.quantity = arrived(item.id);
    // Serial text left over from before a quantity was set to 0 stays out of the body.
    if (showsSerials(item)) {
      const QStringList serials = serialsOf(item.id);
      line.serials = std::vector<QString>(serials.begin(), serials.end());
    }
    body.lines.push_back(std::move(line));
  }
  const std::optional<Decimal> vat = readAmount(vat_);
  // A blank, unreadable or zero VAT leaves vatAmount unset.
  if (vat && *vat > Decimal(0)) body.vatAmount = api::DecimalNumber(vat->toString());
  return body;
}

}  // namespace ivrelt
