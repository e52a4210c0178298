#pragma once
// The pay panel's figures from the priced total, an exchange's credit and the tender rows:
// wallets are taken as paid exactly, then cash; a due row takes whatever is left.
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "core/money/decimal.h"

namespace ivrelt {

struct TenderRow {
  int id = 0;      // unique within one pay panel
  QString tender;  // "CASH", "DUE" or a wallet code ("CARD", "BKASH", ...)
  QString amount;  // as typed, "" when nothing is
  QString reference;
};

struct TenderRecord {
  Decimal amount;
  std::optional<QString> reference;
  QString tender;
};

// Thousands commas and blanks are accepted; unreadable text and a value of 0 or less give 0.
Decimal amountOf(const QString& text);

class PayMath {
 public:
  // The typed amounts are read here, once, and every figure is worked out.
  PayMath(Decimal total, Decimal credit, QList<TenderRow> rows);
  // The same rows against another total (a scan changed the bill): their amounts are not read again.
  PayMath withTotal(Decimal total) const;

  const Decimal& total() const { return total_; }
  const Decimal& credit() const { return credit_; }
  const QList<TenderRow>& rows() const { return read_->rows; }
  // Each row's amount as read, in the rows' order (0 for a due row).
  const QList<Decimal>& amounts() const { return read_->amounts; }

  Decimal cash() const { return read_->cash; }
  Decimal wallets() const { return read_->wallets; }
  bool hasDue() const { return read_->hasDue; }
  Decimal payable() const { return payable_; }
  // What an exchange gives back when its credit exceeds the new bill.
  Decimal refund() const { return refund_; }
  Decimal afterWallets() const { return afterWallets_; }
  Decimal dueAmount() const { return dueAmount_; }
  Decimal remaining() const { return remaining_; }
  Decimal cashNeeded() const { return cashNeeded_; }
  Decimal change() const { return change_; }
  bool cashNotNeeded() const;
  bool overpaid() const { return overpaid_; }
  bool needsCustomer(bool hasCustomer) const;

 private:
  // The rows as read, shared by the figures of every total.
  struct Read {
    QList<TenderRow> rows;
    QList<Decimal> amounts;
    Decimal cash;
    Decimal wallets;
    bool hasDue = false;
  };
  PayMath(std::shared_ptr<const Read> read, Decimal total, Decimal credit);
  void settle();

  Decimal total_;
  Decimal credit_;
  std::shared_ptr<const Read> read_;
  Decimal payable_;
  Decimal refund_;
  Decimal afterWallets_;
  Decimal dueAmount_;
  Decimal remaining_;
  Decimal cashNeeded_;
  Decimal change_;
  bool overpaid_ = false;
};

// Cash handed over that no cashier takes for what cash must cover: more than ten times it and
// more than 1,000 above it (a code scanned into the amount, a key held down).
bool cashFarAbove(const PayMath& pay);

// The rows as the sale's tenders, in display order; a cash record carries the cash handed
// over. Never empty: a bill paid wholly by credit still carries one cash tender of 0.
QList<TenderRecord> tenders(const PayMath& pay);

// The next multiples of 100, 500 and 1000 strictly above the amount, ascending, at most 3.
QList<Decimal> cashSuggestions(const Decimal& amount);

// One key of the number pad ("0" to "9", "00", "⌫") applied to an amount text of at most 9 characters.
QString applyKey(const QString& text, const QString& key);

// The amount's shortest text: 1250.50 gives "1250.5", 1250.00 gives "1250".
QString plain(const Decimal& amount);

struct PickedTender {
  std::optional<int> activeId;
  QList<TenderRow> rows;
};
// Picking a tender: activates its row, or adds one (a new wallet row pre-filled with what
// the other wallets leave; a due row clears the cash for the cash actually taken).
PickedTender pickTender(int nextId, const Decimal& payable, const QList<TenderRow>& rows, const QString& code);

}  // namespace ivrelt
