/*
 * Holds the return dialog's typed quantities and serial codes per item id and derives the chosen
 * counts, the submit check and the request body from them. Lines are picked once, at construction,
 * from what was received and not yet sent back. The dialog reports its progress through setSending
 * and setHeld, which lock the inputs, and hands over the service's record, from which the closing
 * text is made. Ask canSubmit before body, which does not check the codes.
 */
#include "features/purchases/model/return_model.h"

#include <algorithm>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "features/purchases/model/purchase_inputs.h"

namespace ivrelt {

ReturnModel::ReturnModel(api::PurchaseOrderDetailDto order, QString currency, const QString& stamp)
    : order_(std::move(order)), currency_(std::move(currency)), key_(QStringLiteral("po-return-") + stamp) {
  for (const api::PurchaseItemDto& item : order_.items) {
    // No quantity is filled in, so each line starts at 0 chosen and the user has to name what goes
    // back.
    if (returnable(item) > 0) lines_.push_back(item);
  }
}

int ReturnModel::returnable(const api::PurchaseItemDto& item) {
  // 8 received and 3 already returned leave 5 that can go back.
  return static_cast<int>(item.qtyReceived.toDouble() - item.qtyReturned.toDouble());
}

void ReturnModel::setQuantity(const QString& itemId, const QString& text) {
  if (!frozen()) quantity_.insert(itemId, text);
}

void ReturnModel::setSerials(const QString& itemId, const QString& text) {
  if (!frozen()) serials_.insert(itemId, text);
}

int ReturnModel::chosen(const QString& itemId) const {
  const auto line = std::find_if(lines_.begin(), lines_.end(), [&](const auto& l) { return l.id == itemId; });
  if (line == lines_.end()) return 0;
  const qint64 typed = readWholeNumber(quantity_.value(itemId)).value_or(0);
  // With 5 returnable, "7" gives 5; blank or unreadable text was already read as 0.
  return static_cast<int>(std::clamp<qint64>(typed, 0, returnable(*line)));
}

QStringList ReturnModel::codes(const QString& itemId) const { return returnCodes(serials_.value(itemId)); }

bool ReturnModel::showsSerials(const api::PurchaseItemDto& item) const {
  return item.trackSerials && chosen(item.id) > 0;
}

QString ReturnModel::serialsError(const PosStrings& strings, const api::PurchaseItemDto& item) const {
  if (const std::optional<QString> twice = repeatedSerial(codes(item.id))) {
    return strings("sf.po.serialsTwice", {{QStringLiteral("serial"), *twice}});
  }
  return {};
}

bool ReturnModel::canSubmit() const {
  if (busy()) return false;
  bool some = false;
  for (const api::PurchaseItemDto& line : lines_) {
    const int n = chosen(line.id);
    // A line with nothing chosen is passed over before its codes are looked at, so codes kept from
    // an earlier quantity do not block the others.
    if (n <= 0) continue;
    some = true;
    if (!line.trackSerials) continue;
    const QStringList typed = codes(line.id);
    // A tracked line needs one distinct code per unit: 3 chosen with 2 codes, or with "A1 A1 B2",
    // is refused.
    if (typed.size() != n || repeatedSerial(typed)) return false;
  }
  return some;
}

api::PurchaseReturnInputDto ReturnModel::body() const {
  api::PurchaseReturnInputDto body;
  for (const api::PurchaseItemDto& line : lines_) {
    const int n = chosen(line.id);
    // Only chosen lines go out, by the same test as in canSubmit.
    if (n <= 0) continue;
    api::PurchaseReturnLineInputDto out;
    out.purchaseOrderItemId = line.id;
    out.quantity = n;
    if (line.trackSerials) {
      const QStringList typed = codes(line.id);
      out.serials = std::vector<QString>(typed.begin(), typed.end());
    }
    body.lines.push_back(std::move(out));
  }
  return body;
}

QString ReturnModel::doneText(const PosStrings& strings) const {
  if (!record_) return {};
  // The record keeps value and VAT apart and the text shows their sum: 200.00 and 30.00 read as
  // 230.00.
  const Decimal amount = parseMoney(record_->value) + parseMoney(record_->vatAmount);
  return strings("tp.returnDone",
                 {{QStringLiteral("number"), record_->number}, {QStringLiteral("amount"), money(amount, currency_)}});
}

}  // namespace ivrelt
