/*
 * Turns a bill line into text fields and back, and judges whether the result may be applied.
 * lineFieldsOf fills the fields, lineDraft makes a line of them, checkLine tests that draft, and
 * lineToApply lays the changed parts over the bill's present line. Nothing is kept between calls:
 * the caller holds the fields and must pass the same `edited` line they were filled from, since a
 * change is found by comparing the two.
 */
#include "features/till/model/line_editor_model.h"

#include <algorithm>

#include "core/format/money_input.h"
#include "features/till/model/bill_math.h"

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
  // Clamped while still 64 bits wide, so 5000000000 becomes 1000000000 instead of overflowing the
  // int; a negative number becomes 0.
  return static_cast<int>(std::clamp<qlonglong>(n, 0, 1'000'000'000));
}

CartLine lineDraft(const CartLine& line, const LineFields& fields, const PosContext& context) {
  const int typed = typedQuantity(fields.quantity);
  // An empty, unreadable or zero quantity drafts one unit, and 25000 is held to 10000. checkLine
  // looks at the typed text again to refuse the first case.
  const int quantity = std::clamp(typed == 0 ? 1 : typed, 1, kMaxLineQuantity);
  CartLine::Changes changes;
  if (context.canDiscount()) {
    const Decimal price = parseInput(fields.price).value_or(line.listPrice);
    // A price equal to the list price is stored as no own price, because lineFieldsOf shows the
    // list price for a line without one. Null clears the old value, whereas a change left unset
    // keeps it.
    changes.unitPrice = price == line.listPrice ? api::Tristate<Decimal>(api::null) : api::Tristate<Decimal>(price);
    const Decimal value = parseInput(fields.discount).value_or(Decimal());
    changes.discount = value > Decimal() ? api::Tristate<CartDiscount>(CartDiscount{fields.type, value})
                                         : api::Tristate<CartDiscount>(api::null);
  }
  changes.note = fields.note.trimmed();
  if (line.trackSerials) changes.serials = parseSerials(fields.serials);
  return line.copyWith(quantity, changes);
}

std::optional<CartLine> lineToApply(const CartLine& edited, const LineFields& fields, const PosContext& context,
                                    const std::optional<CartLine>& opened, const std::optional<CartLine>& now) {
  const CartLine draft = lineDraft(edited, fields, context);
  // A line that was on the bill at opening and is gone now was taken off, so it must not come
  // back; one that was never there is simply added.
  if (!now) {
    if (opened) return std::nullopt;
    return draft;
  }
  const LineFields start = lineFieldsOf(edited);
  const bool serialsTyped = edited.trackSerials && fields.serials != start.serials;
  // Typed serials count as a typed quantity, since the two have to agree.
  const bool quantityTyped = fields.quantity != start.quantity || serialsTyped;
  const int openedQuantity = opened ? opened->quantity : 0;
  // For a line not on the bill at opening the quantity starts from 0, so units that appeared
  // meanwhile count as a move.
  const bool movedUnder = now->quantity != openedQuantity || (opened && now->serials != opened->serials);
  if (quantityTyped && movedUnder) return std::nullopt;
  // Starting from the present line keeps what changed elsewhere. With 2 units at opening, 3 in
  // `edited` and 4 now, an untouched quantity gives 4 + (3 − 2) = 5.
  CartLine out = *now;
  if (fields.price != start.price) out.unitPrice = draft.unitPrice;
  if (fields.discount != start.discount || fields.type != start.type) out.discount = draft.discount;
  if (fields.note != start.note) out.note = draft.note;
  if (serialsTyped) out.serials = draft.serials;
  // The editor's own added unit (edited over opened) comes on top of what the bill has now.
  const int quantity = quantityTyped ? draft.quantity : now->quantity + (edited.quantity - openedQuantity);
  return out.copyWith(std::clamp(quantity, 1, kMaxLineQuantity));
}

LineCheck checkLine(const CartLine& line, const LineFields& fields, const PosContext& context) {
  LineCheck c;
  const CartLine draft = lineDraft(line, fields, context);
  c.quantity = draft.quantity;
  c.serialCount = static_cast<int>(parseSerials(fields.serials).size());
  // The cap stays empty for a manager, and for a member who can't discount at all.
  if (context.canDiscount() && !context.isManager()) {
    c.cap = context.discountCap();
    c.overCap = exceedsCap(linePercentOff(draft), *c.cap);
  }
  // This limit holds for managers too.
  const bool percentOver100 = context.canDiscount() && draft.discount &&
                              draft.discount->type == DiscountType::percent && draft.discount->value > Decimal(100);
  // An empty serial field is no mismatch: 3 units pass with no serials or with 3, but not with 2.
  c.serialMismatch = line.trackSerials && c.serialCount > 0 && c.serialCount != c.quantity;
  c.valid = !c.overCap && !percentOver100 && !c.serialMismatch && typedQuantity(fields.quantity) >= 1;
  return c;
}

PickedSerials pickSerial(const QString& field, const QString& serial) {
  QStringList pieces = parseSerials(field);
  if (pieces.contains(serial)) {
    // Takes out repeated entries of the serial as well, so one tap clears it.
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
