/*
 * Turns the service's shift records into the labels, amounts, tones and actions that are shown.
 * Amounts arrive as text, are read by parseMoney into Decimal for comparing and adding, and are
 * written out by money in the given currency. The functions keep no state between calls, and the
 * wording comes from the strings passed in.
 */
#include "features/shifts/model/shift_figures.h"

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

const QString kMinus = QStringLiteral("\u2212");

}  // namespace

// The sign is put on by hand and the amount made positive first, so it stands before the currency:
// a difference of -50 gives the minus sign, then the text for 50, in the bad tone.
SignedAmount signedDifference(const Decimal& difference, QStringView currency) {
  const Decimal zero;
  if (difference == zero) return {money(zero, currency), Tone::good};
  if (difference > zero) return {QStringLiteral("+") + money(difference, currency), Tone::warn};
  return {kMinus + money(difference.abs(), currency), Tone::bad};
}

SignedAmount varianceText(const std::optional<QString>& variance, QStringView currency) {
  // A missing variance must not be read as 0, which would show as a drawer that matches, in the
  // good tone.
  if (!variance) return {QStringLiteral("—"), Tone::neutral};
  return signedDifference(parseMoney(variance), currency);
}

// The amounts stay as received and the direction is kept in the sign alone. A float of 1000, sales
// of 500 and pay-outs of 200 come to 1000 + 500 - 200 = 1300. Multiplying each amount by its sign
// would drop the float, whose sign is 0.
std::vector<DrawerLine> drawerLines(const api::SessionDetailDto& shift, const PosStrings& strings) {
  const api::SessionCashDto& cash = shift.cash;
  const auto line = [&strings](const QString& amount, const char* key, int sign) {
    return DrawerLine{parseMoney(amount), strings(key), sign};
  };
  return {
      line(cash.openingFloat, "shift.float", 0),      line(cash.cashSales, "shift.cashSales", 1),
      line(cash.payIns, "session.cashPutIn", 1),      line(cash.duesCollected, "session.duesCollected", 1),
      line(cash.payOuts, "session.cashTakenOut", -1), line(cash.drops, "session.drops", -1),
      line(cash.refunds, "session.refunds", -1),      line(cash.expenses, "session.expenses", -1),
  };
}

QString drawerLineLabel(const DrawerLine& line) {
  if (line.sign > 0) return QStringLiteral("+ ") + line.label;
  if (line.sign < 0) return kMinus + QStringLiteral(" ") + line.label;
  return line.label;
}

// A tender this build does not know is looked up under its raw code, as codeOf returns it.
QString tenderLabel(const PosStrings& strings, const api::TenderTotalDtoTender& tender) {
  return strings.codeLabel(u"tender", codeOf(tender));
}

QString movementLabel(const PosStrings& strings, const api::CashMovementDtoType& type) {
  return strings.codeLabel(u"movement", codeOf(type));
}

bool movementAddsCash(const api::CashMovementDtoType& type) {
  // An unknown type also fails both tests and is shown as cash taken out, so a new type that adds
  // cash has to be listed here.
  return type == api::CashMovementDtoType::payIn || type == api::CashMovementDtoType::dueCollected;
}

QString movementAmount(const api::CashMovementDto& movement, QStringView currency) {
  const QString sign = movementAddsCash(movement.type) ? QStringLiteral("+") : kMinus;
  // The type alone decides the sign; dropping the amount's own sign keeps a negative amount from
  // showing two.
  return sign + money(parseMoney(movement.amount).abs(), currency);
}

QString returnsText(const PosStrings& strings, std::int64_t count) {
  if (count == 1) return strings("z.return");
  // Zero takes this plural form too. The cast names a type QVariant supports on every platform,
  // whatever std::int64_t stands for there.
  return strings("z.returns", {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(count)}});
}

// Folds the separate movements into two sums: pay-ins of 200 and dues of 100 show as 300 cash in.
// Cash out is also a plain positive sum, so only its label tells the direction.
std::vector<ReckoningLine> reckoning(const api::SessionCashDto& cash, const PosStrings& strings, QStringView currency) {
  const Decimal in = parseMoney(cash.payIns) + parseMoney(cash.duesCollected);
  const Decimal out =
      parseMoney(cash.payOuts) + parseMoney(cash.drops) + parseMoney(cash.refunds) + parseMoney(cash.expenses);
  return {
      {strings("shift.float"), money(parseMoney(cash.openingFloat), currency)},
      {strings("shift.cashSales"), money(parseMoney(cash.cashSales), currency)},
      {strings("shift.cashIn"), money(in, currency)},
      {strings("shift.cashOut"), money(out, currency)},
      {strings("shift.expected"), money(parseMoney(cash.expected), currency), true},
  };
}

std::optional<CountCheck> countCheck(const PosStrings& strings, const std::optional<Decimal>& counted,
                                     const QString& expected, QStringView currency) {
  // No count and a count of 0 differ: 0 goes on and is reported as short by the whole expected
  // amount.
  if (!counted) return std::nullopt;
  // Counted 1450 against expected 1500 gives -50, reported as short by 50; the text carries the
  // direction, so the amount is passed unsigned.
  const Decimal difference = *counted - parseMoney(expected);
  const Decimal zero;
  if (difference == zero) return CountCheck{strings("shift.matches"), Tone::good};
  const QString amount = money(difference.abs(), currency);
  if (difference > zero) return CountCheck{strings("shift.over", {{QStringLiteral("amount"), amount}}), Tone::warn};
  return CountCheck{strings("shift.short", {{QStringLiteral("amount"), amount}}), Tone::bad};
}

QString shopTime(const QString& iso) {
  const std::optional<Instant> at = parseInstant(iso);
  return at ? shortDateTime(*at) : iso;
}

HistoryRow historyRow(const api::SessionSummaryDto& shift, QStringView currency) {
  HistoryRow row;
  row.id = shift.id;
  row.registerName = shift.registerName;
  row.opened = shopTime(shift.openedAt) + QStringLiteral("\n") + shift.openedBy.name;
  if (shift.closedAt) {
    // With no closer recorded, the name line stays empty but the line break remains.
    row.closed = shopTime(*shift.closedAt) + QStringLiteral("\n") + (shift.closedBy ? shift.closedBy->name : QString());
  }
  const auto amountOrDash = [currency](const std::optional<QString>& value) {
    return value ? money(parseMoney(value), currency) : QStringLiteral("—");
  };
  row.expected = amountOrDash(shift.expectedCash);
  row.counted = amountOrDash(shift.countedCash);
  // The difference is the service's own variance, not counted minus expected worked out here.
  row.difference = varianceText(shift.variance, currency);
  return row;
}

RegisterCardView registerCardView(const api::PosRegisterDto& reg, const CardRights& rights, const PosStrings& strings) {
  RegisterCardView view;
  // Set before the early returns, so that a manager can still switch a register back on.
  view.menu = rights.manage;
  view.switchLabel = strings(reg.isActive ? "reg.switchOff" : "reg.switchOn");
  if (!reg.isActive) {
    // A switched-off register takes no shift work, even with a shift still open on it.
    view.badge = strings("reg.switchedOff");
    view.tone = Tone::neutral;
    return view;
  }
  // Reached only for an active register. Without the drawer right the card has a badge but no
  // actions.
  if (!reg.openSession) {
    view.badge = strings("reg.closed");
    view.tone = Tone::warn;
    if (rights.drawer) view.actions.push_back(CardAction::openShift);
    return view;
  }
  view.badge = strings("reg.open");
  view.tone = Tone::good;
  if (rights.sell) view.actions.push_back(CardAction::sell);
  if (rights.drawer) {
    view.actions.push_back(CardAction::cash);
    view.actions.push_back(CardAction::closeShift);
  }
  // The report needs none of the rights in CardRights, so an open shift has at least this action,
  // placed last.
  view.actions.push_back(CardAction::report);
  return view;
}

}  // namespace ivrelt
