/*
 * Works out what a customer's due ledger shows and allows, from the member's permissions, the
 * customer's record and the time passed in.
 */
#include "features/dues/model/due_ledger.h"

#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/dues/model/dues_list.h"

namespace ivrelt {

namespace {

// Up to this many days the card says since when; beyond, it suggests a reminder.
constexpr int kDueSinceDays = 30;

}  // namespace

// Receiving needs a balance above zero: "120.00" allows it, while "0.00" and "-50.00" do not.
// Adjusting ignores the balance.
DueLedgerActions dueLedgerActions(const PosContext& context, const QString& dueBalance) {
  const bool manage = context.can(QStringLiteral("dues.manage"));
  const Decimal owed = parseMoney(dueBalance);
  return {.adjust = manage && context.can(QStringLiteral("shop.manage")),
          .receive = manage && !owed.isZero() && !owed.isNegative()};
}

// Gives three figures in a fixed order; a date that is missing or cannot be parsed becomes a dash
// with its own hint, so no figure is dropped.
std::vector<DueFigure> dueLedgerFigures(const PosStrings& strings, const api::DueCustomerDto& customer,
                                        const QString& currency, const Instant& now) {
  const QString dash = QStringLiteral("\u2014");
  std::vector<DueFigure> out;
  out.push_back({strings("ledger.owesNow"), money(customer.dueBalance, currency), QString()});
  if (const std::optional<Instant> since = parseInstant(customer.owingSince)) {
    const int days = owedDays(*since, now);
    // Day 30 still shows the date; day 31 switches to the reminder, which names the limit of 30
    // and not the 31 days. The date is Dhaka's, so 20:00 UTC on 30 April reads as 1 May.
    const QString hint = days <= kDueSinceDays
                             ? strings("ledger.since", {{QStringLiteral("date"), calendarDate(inDhaka(*since).date)}})
                             : strings("age.long", {{QStringLiteral("count"), QString::number(kDueSinceDays)}});
    out.push_back({strings("ledger.owingFor"), owedLabel(strings, days), hint});
  } else {
    out.push_back({strings("ledger.owingFor"), dash, strings("ledger.settled")});
  }
  if (const std::optional<Instant> paid = parseInstant(customer.lastPaymentAt)) {
    out.push_back({strings("ledger.lastPaid"), shortDate(*paid), shortDateTime(*paid)});
  } else {
    out.push_back({strings("ledger.lastPaid"), dash, strings("ledger.neverPaid")});
  }
  return out;
}

QString dueStatementJobName(const api::DueCustomerDto& customer) {
  return QStringLiteral("Due ") + customer.phone.value_or(QString()).trimmed();
}

}  // namespace ivrelt
