/*
 * Pure decisions for the moment after a payment: each function only reads what it is handed and
 * changes nothing.
 */
#include "features/sell/model/after_payment.h"

#include "l10n/strings.h"

namespace ivrelt {

bool drawerOpensAfter(bool cash, const DrawerSettings& drawer) {
  return cash && drawer.configured() && drawer.autoOpen;
}

bool printsByItself(const PrintSettings& print) { return print.autoPrint && print.printerUrl.has_value(); }

DonePrint donePrintOf(const DoneInfo& done) {
  // The receipt is tested first, so a payment with both a receipt and an order id counts as
  // provisional.
  if (done.receipt) return DonePrint::provisional;
  if (done.orderId) return DonePrint::sale;
  return DonePrint::nothing;
}

std::optional<QString> printedToast(const PrintOutcome& outcome, const PosStrings& texts) {
  if (!outcome.printed || !outcome.printer) return std::nullopt;
  return texts("desk.printer.printed", {{QStringLiteral("printer"), *outcome.printer}});
}

}  // namespace ivrelt
