#pragma once
// The rules of one customer's due ledger at the counter: which heading actions a member gets,
// the three figures, and the name a printed statement goes by.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "l10n/strings.h"

namespace ivrelt {

struct DueLedgerActions {
  bool adjust = false;   // "dues.manage" and "shop.manage"
  bool receive = false;  // "dues.manage" and something owed
  friend bool operator==(const DueLedgerActions&, const DueLedgerActions&) = default;
};
DueLedgerActions dueLedgerActions(const PosContext& context, const QString& dueBalance);

struct DueFigure {
  QString label;
  QString value;
  QString hint;
  friend bool operator==(const DueFigure&, const DueFigure&) = default;
};
// Owes now, owing for (with since when, or a reminder past 30 days) and the last payment.
std::vector<DueFigure> dueLedgerFigures(const PosStrings& strings, const api::DueCustomerDto& customer,
                                        const QString& currency, const Instant& now = Instant::nowUtc());

// The print job of a statement: "Due " and the phone, just "Due " without one.
QString dueStatementJobName(const api::DueCustomerDto& customer);

}  // namespace ivrelt
