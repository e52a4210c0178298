/*
 * Parks the current bill through the till controller, lending it the wording for a unit count.
 */
#include "features/sell/model/hold_bill.h"

#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

QString unitsText(std::int64_t units, const PosStrings& texts) {
  if (units == 1) return texts("bill.item");
  return texts("bill.items", {{QStringLiteral("count"), QString::number(units)}});
}

bool holdBill(TillController& till, const PosStrings& texts, std::function<void(bool stored)> stored) {
  // Captures a copy of the strings, so the callback never depends on the caller's reference.
  return till.park([texts](std::int64_t units) { return unitsText(units, texts); }, std::move(stored));
}

}  // namespace ivrelt
