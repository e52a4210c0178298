#include "features/till/model/line_editor_model.h"

#include <algorithm>

#include "features/till/model/bill_math.h"
#include "features/till/model/money_input.h"

namespace ivrelt {

LineFields lineFieldsOf(const CartLine& line) {
  LineFields f;
  f.quantity = QString::number(line.quantity);
  f.price = line.unitPrice.value_or(line.listPrice).toString();
  if (line.discount) f.discount = line.discount->value.toString();
  f.note = line.note;
  f.serials = line.serials.join(QLatin1Char('\n'));
  f.type = line.discount ? line.discount->type : DiscountType::amount;
  return f;
}

int typedQuantity(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return 0;
  return static_cast<int>(std::clamp<qlonglong>(n, 0, 1'000'000'000));
}

CartLine lineDraft(const CartLine& line, const LineFields& fields, const PosContext& context) {
  const int typed = typedQuantity(fields.quantity);
  const int quantity = std::clamp(typed == 0 ? 1 : typed, 1, kMaxLineQuantity);
  CartLine::Changes changes;
  if (context.canDiscount()) {
    const Decimal price = parseInput(fields.price).value_or(line.listPrice);
    changes.unitPrice = price == line.listPrice ? api::Tristate<Decimal>(api::null) : api::Tristate<Decimal>(price);
    const Decimal value = parseInput(fields.discount).value_or(Decimal());
    changes.discount = value > Decimal() ? api::Tristate<CartDiscount>(CartDiscount{fields.type, value})
                                         : api::Tristate<CartDiscount>(api::null);
  }
  changes.note = fields.note.trimmed();
  if (line.trackSerials) changes.serials = parseSerials(fields.serials);
  return line.copyWith(quantity, changes);
}

LineCheck checkLine(const CartLine& line, const LineFields& fields, const PosContext& context) {
  LineCheck c;
  const CartLine draft = lineDraft(line, fields, context);
  c.quantity = draft.quantity;
  c.serialCount = static_cast<int>(parseSerials(fields.serials).size());
  if (context.canDiscount() && !context.isManager()) {
    c.cap = context.discountCap();
    c.overCap = exceedsCap(linePercentOff(draft), *c.cap);
  }
  const bool percentOver100 = context.canDiscount() && draft.discount &&
                              draft.discount->type == DiscountType::percent && draft.discount->value > Decimal(100);
  c.serialMismatch = line.trackSerials && c.serialCount > 0 && c.serialCount != c.quantity;
  c.valid = !c.overCap && !percentOver100 && !c.serialMismatch && typedQuantity(fields.quantity) >= 1;
  return c;
}

PickedSerials pickSerial(const QString& field, const QString& serial) {
  QStringList pieces = parseSerials(field);
  if (pieces.contains(serial)) {
    pieces.removeAll(serial);
  } else {
    pieces.append(serial);
  }
  PickedSerials out{pieces.join(QLatin1Char('\n')), std::nullopt};
  if (!pieces.isEmpty()) out.quantity = static_cast<int>(pieces.size());
  return out;
}

QStringList filteredSerials(const QStringList& stock, const QString& filter) {
  const QString f = filter.trimmed().toLower();
  if (f.isEmpty()) return stock;
  QStringList out;
  for (const QString& s : stock)
    if (s.toLower().contains(f)) out.append(s);
  return out;
}

}  // namespace ivrelt
