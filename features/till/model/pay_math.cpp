#include "features/till/model/pay_math.h"

#include <algorithm>

#include "features/till/model/bill_math.h"

namespace ivrelt {

namespace {

const QString kCash = QStringLiteral("CASH");
const QString kDue = QStringLiteral("DUE");

bool isWallet(const TenderRow& row) { return row.tender != kCash && row.tender != kDue; }

Decimal max0(const Decimal& value) { return value.isNegative() ? Decimal() : value; }

Decimal walletsOf(const QList<TenderRow>& rows) {
  Decimal sum;
  for (const TenderRow& row : rows)
    if (isWallet(row)) sum += amountOf(row.amount);
  return sum;
}

void clearCash(QList<TenderRow>& rows) {
  for (TenderRow& row : rows)
    if (row.tender == kCash) row.amount.clear();
}

}  // namespace

Decimal amountOf(const QString& text) {
  QString t = text;
  t.remove(QLatin1Char(','));
  const std::optional<Decimal> value = Decimal::parse(t.trimmed());
  return value && *value > Decimal() ? *value : Decimal();
}

Decimal PayMath::cash() const {
  Decimal sum;
  for (const TenderRow& row : rows_)
    if (row.tender == kCash) sum += amountOf(row.amount);
  return sum;
}

Decimal PayMath::wallets() const { return walletsOf(rows_); }

bool PayMath::hasDue() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const TenderRow& r) { return r.tender == kDue; });
}

Decimal PayMath::payable() const { return round2(max0(total_ - credit_)); }

Decimal PayMath::refund() const { return round2(max0(credit_ - total_)); }

Decimal PayMath::afterWallets() const { return round2(max0(payable() - wallets())); }

Decimal PayMath::dueAmount() const { return hasDue() ? round2(max0(afterWallets() - cash())) : Decimal(); }

Decimal PayMath::remaining() const { return hasDue() ? Decimal() : round2(max0(afterWallets() - cash())); }

Decimal PayMath::cashNeeded() const { return round2(max0(afterWallets() - dueAmount())); }

Decimal PayMath::change() const { return round2(max0(cash() - cashNeeded())); }

bool PayMath::cashNotNeeded() const { return cashNeeded().isZero() && cash() > Decimal(); }

bool PayMath::overpaid() const { return round2(wallets() - payable()) > Decimal(); }

bool PayMath::needsCustomer(bool hasCustomer) const { return dueAmount() > Decimal() && !hasCustomer; }

QList<TenderRecord> tenders(const PayMath& pay) {
  QList<TenderRecord> out;
  const Decimal due = pay.dueAmount();
  for (const TenderRow& row : pay.rows()) {
    const Decimal amount = row.tender == kDue ? due : amountOf(row.amount);
    if (amount.isZero()) continue;
    const QString reference = row.reference.trimmed();
    out.append(TenderRecord{amount, reference.isEmpty() ? std::nullopt : std::optional(reference), row.tender});
  }
  if (out.isEmpty()) out.append(TenderRecord{Decimal(), std::nullopt, kCash});
  return out;
}

QList<Decimal> cashSuggestions(const Decimal& amount) {
  QList<Decimal> out;
  for (const int step : {100, 500, 1000}) {
    const Decimal next = amount.divide(Decimal(step), 0, RoundingMode::ceiling) * Decimal(step);
    if (next > amount && !out.contains(next)) out.append(next);
  }
  std::sort(out.begin(), out.end());
  if (out.size() > 3) out.resize(3);
  return out;
}

QString applyKey(const QString& text, const QString& key) {
  constexpr qsizetype kMaxLength = 9;
  if (key == QStringLiteral("⌫")) return text.isEmpty() ? text : text.chopped(1);
  QString out;
  if (text == QStringLiteral("0")) {
    qsizetype i = 0;
    while (i < key.size() && key[i] == QLatin1Char('0')) ++i;
    out = i == key.size() ? QStringLiteral("0") : key.mid(i);
  } else {
    out = text + key;
  }
  return out.size() > kMaxLength ? text : out;
}

QString plain(const Decimal& amount) { return amount.toString(); }

PickedTender pickTender(int nextId, const Decimal& payable, const QList<TenderRow>& rows, const QString& code) {
  for (const TenderRow& row : rows)
    if (row.tender == code) return {row.id, rows};

  QList<TenderRow> out = rows;
  if (code == kDue) {
    clearCash(out);
    out.append(TenderRow{nextId, kDue, QString(), QString()});
    const auto cash = std::find_if(out.begin(), out.end(), [](const TenderRow& r) { return r.tender == kCash; });
    return {cash == out.end() ? std::nullopt : std::optional(cash->id), out};
  }
  const Decimal rest = round2(max0(payable - walletsOf(rows)));
  if (code != kCash) clearCash(out);
  out.append(TenderRow{nextId, code, rest > Decimal() ? plain(rest) : QString(), QString()});
  return {nextId, out};
}

}  // namespace ivrelt
