/*
 * Reads the typed amounts of the tender rows once and derives from them what is owed, left due,
 * refunded and given as change. The public constructor parses the rows into one shared, constant
 * Read and calls settle(); withTotal() shares that Read and only settles again. pickTender() and
 * applyKey() return changed rows and texts, from which a new PayMath has to be built, and
 * tenders() turns a settled PayMath into the sale's records.
 */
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
  const std::optional<Decimal> value = parseTrimmed(text, true);
  return value && *value > Decimal() ? *value : Decimal();
}

PayMath::PayMath(Decimal total, Decimal credit, QList<TenderRow> rows)
    : total_(std::move(total)), credit_(std::move(credit)) {
  auto read = std::make_shared<Read>();
  read->rows = std::move(rows);
  read->amounts.reserve(read->rows.size());
  for (const TenderRow& row : read->rows) {
    // A due row's typed text is ignored, as settle() works its amount out. The zero keeps amounts
    // in step with rows, which tenders() reads by the same index.
    if (row.tender == kDue) {
      read->hasDue = true;
      read->amounts.append(Decimal());
      continue;
    }
    read->amounts.append(amountOf(row.amount));
    (row.tender == kCash ? read->cash : read->wallets) += read->amounts.back();
  }
  read_ = std::move(read);
  settle();
}

PayMath::PayMath(std::shared_ptr<const Read> read, Decimal total, Decimal credit)
    : total_(std::move(total)), credit_(std::move(credit)), read_(std::move(read)) {
  settle();
}

PayMath PayMath::withTotal(Decimal total) const { return PayMath(read_, std::move(total), credit_); }

// Wallets are taken as paid exactly, then cash; a due row takes whatever is left.
void PayMath::settle() {
  // Example: payable 1000, wallets 300 and cash 500 leave 200. With a due row dueAmount_ is 200,
  // cashNeeded_ 500 and change_ 0; without one remaining_ is 200 and cashNeeded_ 700.
  const Decimal& cash = read_->cash;
  const Decimal& wallets = read_->wallets;
  // Only an exchange brings credit, and no due row means nothing is left owing: the usual
  // bill skips those subtractions.
  payable_ = round2(max0(credit_.isZero() ? total_ : total_ - credit_));
  // A negative total without credit still has to pass through the subtraction: a total of -50
  // gives a refund of 50 while payable_ is 0.
  refund_ = credit_.isZero() && !total_.isNegative() ? Decimal() : round2(max0(credit_ - total_));
  afterWallets_ = round2(max0(payable_ - wallets));
  const Decimal left = round2(max0(afterWallets_ - cash));
  dueAmount_ = read_->hasDue ? left : Decimal();
  remaining_ = read_->hasDue ? Decimal() : left;
  cashNeeded_ = read_->hasDue ? round2(max0(afterWallets_ - dueAmount_)) : afterWallets_;
  change_ = round2(max0(cash - cashNeeded_));
  overpaid_ = round2(wallets - payable_) > Decimal();
}

bool PayMath::cashNotNeeded() const { return cashNeeded_.isZero() && read_->cash > Decimal(); }

bool PayMath::needsCustomer(bool hasCustomer) const { return dueAmount_ > Decimal() && !hasCustomer; }

QList<TenderRecord> tenders(const PayMath& pay) {
  QList<TenderRecord> out;
  out.reserve(std::max<qsizetype>(pay.rows().size(), 1));
  const Decimal due = pay.dueAmount();
  for (qsizetype i = 0; i < pay.rows().size(); ++i) {
    const TenderRow& row = pay.rows()[i];
    const Decimal& amount = row.tender == kDue ? due : pay.amounts()[i];
    if (amount.isZero()) continue;
    const QString reference = row.reference.isEmpty() ? QString() : row.reference.trimmed();
    out.append(TenderRecord{amount, reference.isEmpty() ? std::nullopt : std::optional(reference), row.tender});
  }
  if (out.isEmpty()) out.append(TenderRecord{Decimal(), std::nullopt, kCash});
  return out;
}

QList<Decimal> cashSuggestions(const Decimal& amount) {
  QList<Decimal> out;
  for (const int step : {100, 500, 1000}) {
    // Rounds up to a whole step: 1250 gives 1300, 1500 and 2000. For 950 all three steps reach
    // 1000, which is kept once.
    const Decimal next = amount.divide(Decimal(step), 0, RoundingMode::ceiling) * Decimal(step);
    if (next > amount && !out.contains(next)) out.append(next);
  }
  std::sort(out.begin(), out.end());
  if (out.size() > 3) out.resize(3);
  return out;
}

bool cashFarAbove(const PayMath& pay) {
  const Decimal owed = pay.cashNeeded();
  const Decimal cash = pay.cash();
  // Both bounds must be passed, so 1000 handed over for a bill of 60 is accepted: it is above 600
  // but not above 1060.
  return cash > owed * Decimal(10) && cash > owed + Decimal(1000);
}

QString applyKey(const QString& text, const QString& key) {
  constexpr qsizetype kMaxLength = 9;
  if (key == QStringLiteral("⌫")) return text.isEmpty() ? text : text.chopped(1);
  QString out;
  // A lone zero is replaced, not extended: "0" then "5" gives "5", and "0" then "00" stays "0".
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
    // The due row has no amount to type, so the cash row becomes the active one, or none when
    // there is no cash row.
    const auto cash = std::find_if(out.begin(), out.end(), [](const TenderRow& r) { return r.tender == kCash; });
    return {cash == out.end() ? std::nullopt : std::optional(cash->id), out};
  }
  // Cash is not subtracted, as a new wallet row clears it: with 1000 payable, 300 on a card and
  // 700 in cash, picking another wallet fills in 700 and empties the cash.
  const Decimal rest = round2(max0(payable - walletsOf(rows)));
  if (code != kCash) clearCash(out);
  out.append(TenderRow{nextId, code, rest > Decimal() ? plain(rest) : QString(), QString()});
  return {nextId, out};
}

}  // namespace ivrelt
