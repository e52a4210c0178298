/*
 * Lays out a customer's due ledger as a printable document. LedgerView::build stacks blocks from
 * top to bottom: shop name, caption, customer, balance, a rule, the entries, the count left out
 * and the print time. Text passes through statementText, so the line height is the same
 * throughout, and each entry becomes one row by statementEntry. It works from the view's own
 * fields and fetches nothing.
 */
#include "features/dues/model/ledger_view.h"

#include <utility>

#include "core/format/dates.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

constexpr qreal kStatementBase = 12;
constexpr qreal kStatementLineHeight = 1.35;

doc::ElementPtr statementText(const QString& s, qreal size, bool bold, Qt::Alignment align = Qt::AlignLeft) {
  return doc::text({doc::TextRun{.text = s, .size = size, .bold = bold}},
                   {.align = align, .lineHeight = kStatementLineHeight});
}

bool statementHas(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

doc::ElementPtr statementEntry(const LedgerView& view, const api::DueEntryDto& entry) {
  const std::optional<Instant> at = parseInstant(entry.createdAt);
  // A date that does not parse is left blank, and the entry is still printed with its label and
  // amounts.
  QString left = (at ? shortDate(*at) : QString()) + u' ' + dueEntryLabel(view.texts, entry.type);
  if (statementHas(entry.note)) left += u'\n' + *entry.note;
  // Two lines: the amount of the entry, then "= " and the balance after it. For 200 that brings
  // the due to 1250, the reader sees 200 above = 1250.
  const QString right = money(entry.amount, view.store.currency) + QStringLiteral("\n= ") +
                        money(entry.balanceAfter, view.store.currency);
  // The left text is flexible and takes the width the amounts leave over, so a long note wraps
  // beside them. Top alignment keeps the date level with the amount.
  return doc::row({doc::flexible(statementText(left, kStatementBase, false)),
                   statementText(right, kStatementBase, false, Qt::AlignRight)},
                  8, Qt::AlignTop);
}

}  // namespace

QString dueEntryLabel(const PosStrings& strings, const api::DueEntryDtoType& type) {
  // Tested first, so an unknown type never reaches toJson() and prints no label.
  if (type.isUnknown()) return QString();
  const QString value = QString::fromStdString(type.toJson().get<std::string>());
  return strings.codeLabel(u"dueEntry", value, value);
}

doc::ElementPtr LedgerView::build() const {
  const PosStrings& s = texts;
  const api::DueCustomerDto& customer = ledger.customer;
  doc::Elements blocks;
  blocks.push_back(statementText(store.name, 14, true, Qt::AlignHCenter));
  blocks.push_back(statementText(s("ledger.caption"), kStatementBase, false, Qt::AlignHCenter));
  blocks.push_back(doc::spacer(6));
  QStringList who;
  if (statementHas(customer.name)) who << *customer.name;
  if (statementHas(customer.phone)) who << *customer.phone;
  // The dot stands only between two present parts; a customer with just a phone gets the phone
  // alone.
  blocks.push_back(statementText(who.join(QStringLiteral(" \u00b7 ")), kStatementBase, true));
  blocks.push_back(
      doc::row({doc::flexible(statementText(s("ledger.owesNow"), kStatementBase, true)),
                statementText(money(customer.dueBalance, store.currency), kStatementBase, true, Qt::AlignRight)},
               8, Qt::AlignTop));
  blocks.push_back(doc::spacer(6));
  blocks.push_back(doc::rule(1));
  blocks.push_back(doc::spacer(6));
  for (const api::DueEntryDto& entry : ledger.data) {
    blocks.push_back(statementEntry(*this, entry));
    blocks.push_back(doc::spacer(4));
  }
  // The line appears only for a statement that is not complete: 2300 entries with 2000 printed
  // give a count of 300.
  if (leftOut > 0)
    blocks.push_back(statementText(s("dues.statementLeftOut", {{QStringLiteral("count"), QString::number(leftOut)}}),
                                   kStatementBase, false));
  blocks.push_back(doc::spacer(8));
  blocks.push_back(statementText(s("receipt.printed", {{QStringLiteral("time"), shortDateTime(printTime)}}), 10, false,
                                 Qt::AlignHCenter));
  return doc::column(std::move(blocks));
}

}  // namespace ivrelt
