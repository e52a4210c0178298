#pragma once
// What the shift screens and the Z report show of a shift's figures, chosen without a screen.
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/money/decimal.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

// Counted against expected cash: "+" (more cash, warn) or "−" (less, bad) before the unsigned
// amount, nothing at 0 (good). The screen and the printed report use this one form.
struct SignedAmount {
  QString text;
  Tone tone = Tone::neutral;
  friend bool operator==(const SignedAmount&, const SignedAmount&) = default;
};
SignedAmount signedDifference(const Decimal& difference, QStringView currency);
// A difference the service may not have sent: "—" in neutral when none.
SignedAmount varianceText(const std::optional<QString>& variance, QStringView currency);

// One line of the drawer's reckoning: sign 1 adds to the drawer, -1 takes from it, 0 the float.
struct DrawerLine {
  Decimal amount;
  QString label;
  int sign = 0;
};
// The eight lines, always in the same order; unreadable amounts count as 0.
std::vector<DrawerLine> drawerLines(const api::SessionDetailDto& shift, const PosStrings& strings);
// The label with "+ " or "− " in front (none for the float).
QString drawerLineLabel(const DrawerLine& line);

// The JSON code of a server enumeration, the raw text of one this build does not know.
template <class E>
QString codeOf(const E& value) {
  if constexpr (requires { value.isUnknown(); }) {
    if (value.isUnknown()) return value.unknownValue().value_or(QString());
  }
  return QString::fromStdString(value.toJson().template get<std::string>());
}

QString tenderLabel(const PosStrings& strings, const api::TenderTotalDtoTender& tender);
QString movementLabel(const PosStrings& strings, const api::CashMovementDtoType& type);
// Cash in counts for PAY_IN and DUE_COLLECTED; every other kind takes cash out.
bool movementAddsCash(const api::CashMovementDtoType& type);
// "+৳200.00" or "−৳50.00".
QString movementAmount(const api::CashMovementDto& movement, QStringView currency);

// "1 return" for exactly one, else "{count} returns".
QString returnsText(const PosStrings& strings, std::int64_t count);

// The close-shift dialog's reckoning: float, cash sales, cash in, cash out, then what should be
// in the drawer (the service's own figure, never summed here).
struct ReckoningLine {
  QString label;
  QString amount;
  bool strong = false;
};
std::vector<ReckoningLine> reckoning(const api::SessionCashDto& cash, const PosStrings& strings, QStringView currency);
// The line under the counted field: matches, over or short; none without a counted amount.
struct CountCheck {
  QString text;
  Tone tone = Tone::neutral;
  friend bool operator==(const CountCheck&, const CountCheck&) = default;
};
std::optional<CountCheck> countCheck(const PosStrings& strings, const std::optional<Decimal>& counted,
                                     const QString& expected, QStringView currency);

// One row of the shift history: times on the shop clock with who opened or closed the shift.
struct HistoryRow {
  QString id;
  QString registerName;
  QString opened;                 // "dd/MM/y, HH:mm" and the opener's name on the next line
  std::optional<QString> closed;  // none while the shift is open (an "Open" badge)
  QString expected;
  QString counted;
  SignedAmount difference;
};
HistoryRow historyRow(const api::SessionSummaryDto& shift, QStringView currency);
// An instant text on the shop clock; a text that does not read is shown as received.
QString shopTime(const QString& iso);

// A register card: its badge and the buttons the member gets.
enum class CardAction { openShift, sell, cash, closeShift, report };
struct RegisterCardView {
  QString badge;
  Tone tone = Tone::neutral;
  std::vector<CardAction> actions;
  bool menu = false;  // edit and switch on/off
  QString switchLabel;
};
struct CardRights {
  bool manage = false;  // the shop-management route and "shop.manage"
  bool drawer = false;  // "pos.drawer"
  bool sell = false;    // "pos.sell"
};
RegisterCardView registerCardView(const api::PosRegisterDto& reg, const CardRights& rights, const PosStrings& strings);

}  // namespace ivrelt
