#pragma once
// What the party ledger panel shows of one statement page: the explanation, the four figures,
// the drift warning, the rows of its table (opening, lines, total) and the pager.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/ledgers.h"
#include "core/ui/table_model.h"
#include "features/ledgers/public/ledger_common.h"
#include "l10n/strings.h"

namespace ivrelt {

// The table's columns in order; the remark button has a narrow column of its own.
enum LedgerColumn {
  dateColumn,
  particularsColumn,
  linkColumn,
  debitColumn,
  creditColumn,
  balanceColumn,
  gapColumn,
  remarkColumn,
  remarkButtonColumn
};
std::vector<ColumnSpec> ledgerColumns();
// Below this width the table keeps it and scrolls sideways.
inline constexpr int kLedgerTableWidth = 980;

inline const QString kOpeningRowId = QStringLiteral("\x01opening");
inline const QString kTotalRowId = QStringLiteral("\x01total");
inline const QString kEmptyRowId = QStringLiteral("\x01empty");

struct LedgerLinkView {
  QString label;
  std::optional<QString> target;  // a route; none for a plain label
  friend bool operator==(const LedgerLinkView&, const LedgerLinkView&) = default;
};
std::optional<LedgerLinkView> ledgerLinkView(const PosStrings& strings, const std::optional<api::LedgerLinkDto>& link);

// The table's text for a kind: in Bengali the kind's own label where there is one, else (and
// always for a kind this app does not know) what the service wrote.
QString ledgerKindLabel(const PosStrings& strings, const api::LedgerLineDto& line);
// The tender codes of a line in words, joined again by ", ".
QString ledgerMethods(const PosStrings& strings, const std::optional<QString>& method);
// One item a line: "2 × Tea (Large) @ ৳120.00".
QString ledgerItemsTip(const std::vector<api::LedgerItemDto>& items, const QString& currency);
// "—" for a zero (or unreadable) amount, else the amount.
QString ledgerAmount(const QString& amount, const QString& currency);

struct LedgerFigures {
  QString opening;
  QString debit;
  QString credit;
  QString closingLabel;  // "Closing balance · They owe"
  QString closing;       // without its sign
  friend bool operator==(const LedgerFigures&, const LedgerFigures&) = default;
};

struct StatementView {
  QString body;
  LedgerFigures figures;
  std::optional<QString> drift;
  std::vector<TableRow> rows;
  int page = 1;
  int pages = 1;
  bool pager = false;
};

struct StatementInput {
  LedgerParty party = LedgerParty::customer;
  QString currency;
  LedgerPeriod period;
  bool canEdit = false;
};
StatementView statementView(const PosStrings& strings, const StatementInput& input, const api::PartyLedgerDto& page);

// The line a row shows, for a click on its link or remark button; none for the opening, total
// and empty rows.
const api::LedgerLineDto* ledgerLineOf(const api::PartyLedgerDto& page, const QString& rowId);

// The permission that lets a member write remarks on this party's ledger.
const char* ledgerEditRight(LedgerParty party);

}  // namespace ivrelt
