/*
 * Turns one ledger page from the service into texts and table rows. statementView is the entry: it
 * fills the figures and the drift warning, then pushes the opening row, the lines and the total
 * row, as far as the page calls for them. lineRow builds one line from the small text helpers, and
 * both row builders place cells by the LedgerColumn indexes. Nothing is kept between calls;
 * everything comes from the arguments.
 */
#include "features/ledgers/model/party_ledger_view.h"

#include "app/router/routes.h"
#include "core/api/endpoint_support.h"
#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"

namespace ivrelt {

// The entries must stand in the order of LedgerColumn, since rows are filled by those indexes. The
// fixed widths add up to 824, so at the table's least width of 980 about 156 is left for the
// particulars, the one flexible column.
std::vector<ColumnSpec> ledgerColumns() {
  return {
      {"lg.date", {.width = 130}},
      {"lg.particulars", {.flex = 1}},
      {"lg.linksTo", {.width = 110}},
      {"lg.debit", {.width = 120, .numeric = true}},
      {"lg.credit", {.width = 120, .numeric = true}},
      {"lg.balance", {.width = 120, .numeric = true}},
      {"", {.width = 14}},
      {"lg.remarks", {.width = 166}},
      {"", {.width = 44}},
  };
}

std::optional<LedgerLinkView> ledgerLinkView(const PosStrings& strings, const std::optional<api::LedgerLinkDto>& link) {
  if (!link) return std::nullopt;
  // A due payment gets the translated word for a receipt instead of the service's label. It has no
  // case below, so it ends without a target and shows as plain text.
  LedgerLinkView out{link->type == api::LedgerLinkType::duePayment ? strings("lg.receipt") : link->label, std::nullopt};
  switch (link->type.member()) {
    case api::LedgerLinkType::sale:
      out.target = Routes::sale(link->id);
      break;
    case api::LedgerLinkType::purchase:
      out.target = Routes::purchase(link->id);
      break;
    case api::LedgerLinkType::partner:
      out.target = Routes::partner(link->id);
      break;
    case api::LedgerLinkType::supplier:
      out.target = Routes::supplier(link->id);
      break;
    default:
      break;
  }
  return out;
}

QString ledgerKindLabel(const PosStrings& strings, const api::LedgerLineDto& line) {
  // A known kind is looked up by the text it has in JSON, with the service's particulars passed
  // along as the fallback.
  if (line.kind.isUnknown()) return line.particulars;
  return strings.ledgerKind(api::detail::jsonValueText(line.kind.toJson()), line.particulars);
}

QString ledgerMethods(const PosStrings& strings, const std::optional<QString>& method) {
  if (!method || method->isEmpty()) return {};
  QStringList shown;
  // The separator is a comma with a space: "A, B" gives two codes, while "A,B" would be looked up
  // as one.
  for (const QString& code : method->split(QStringLiteral(", "))) shown << strings.tender(code);
  return shown.join(QStringLiteral(", "));
}

QString ledgerItemsTip(const std::vector<api::LedgerItemDto>& items, const QString& currency) {
  QStringList lines;
  for (const api::LedgerItemDto& item : items) {
    QString line = item.quantity.toString() + QStringLiteral(" × ") + item.name;
    if (item.variantLabel && !item.variantLabel->isEmpty()) line += QStringLiteral(" (") + *item.variantLabel + u')';
    lines << line + QStringLiteral(" @ ") + money(item.unitPrice, currency);
  }
  return lines.join(u'\n');
}

QString ledgerAmount(const QString& amount, const QString& currency) {
  // The parsed value is tested, not the text, so "0" and "0.00" both give the dash.
  if (parseMoney(amount).isZero()) return QStringLiteral("—");
  return money(amount, currency);
}

namespace {

TableCell amountCell(const QString& amount, const QString& currency) {
  TableCell cell{ledgerAmount(amount, currency)};
  if (parseMoney(amount).isZero()) cell.small = true;  // the muted dash
  return cell;
}

// Opening and total rows share this shape. A missing debit or credit leaves its cell blank, while
// a zero one is written as money and not as the dash of the lines.
TableRow totalRow(const QString& id, const QString& date, const QString& label, std::optional<QString> debit,
                  std::optional<QString> credit, const QString& balance, const QString& currency) {
  // One cell for each of the nine columns, so every LedgerColumn index below is valid and unfilled
  // cells stay blank.
  TableRow row{id, std::vector<TableCell>(remarkButtonColumn + 1)};
  row.cells[dateColumn] = {.text = date, .small = true};
  row.cells[particularsColumn] = {.text = label, .strong = true};
  if (debit) row.cells[debitColumn] = {.text = money(*debit, currency), .strong = true};
  if (credit) row.cells[creditColumn] = {.text = money(*credit, currency), .strong = true};
  row.cells[balanceColumn] = {.text = money(balance, currency), .strong = true};
  return row;
}

TableRow lineRow(const PosStrings& strings, const StatementInput& input, const api::LedgerLineDto& line) {
  TableRow row{line.id, std::vector<TableCell>(remarkButtonColumn + 1)};
  const std::optional<Instant> at = parseInstant(line.at);
  // A time that can't be parsed leaves the date blank; the rest of the row is still shown.
  row.cells[dateColumn] = {.text = at ? shortDateTime(*at) : QString(), .small = true};

  TableCell& particulars = row.cells[particularsColumn];
  particulars.text = ledgerKindLabel(strings, line);
  particulars.struck = line.voided;
  const QString methods = ledgerMethods(strings, line.method);
  if (!methods.isEmpty()) particulars.end = QStringLiteral("· ") + methods;
  QStringList under;
  if (!line.items.empty()) {
    under << strings("lg.itemsCount", StringArgs{{QStringLiteral("count"), static_cast<int>(line.items.size())}});
    particulars.tip = ledgerItemsTip(line.items, input.currency);
  }
  if (line.note && !line.note->isEmpty()) under << *line.note;
  // The item count and the note share the second line, joined by a dot when both are there; with
  // neither, no second line is set.
  if (!under.isEmpty()) particulars.sub = under.join(QStringLiteral(" · "));

  if (const std::optional<LedgerLinkView> link = ledgerLinkView(strings, line.link)) {
    row.cells[linkColumn] = {link->label};
    if (link->target) {
      row.cells[linkColumn].tone = Tone::brand;
    } else {
      row.cells[linkColumn].small = true;
    }
  }
  row.cells[debitColumn] = amountCell(line.debit, input.currency);
  row.cells[creditColumn] = amountCell(line.credit, input.currency);
  row.cells[balanceColumn] = {money(line.balance, input.currency)};
  if (line.remark) {
    row.cells[remarkColumn] = {
        .text = line.remark->text + u' ' +
                strings("lg.remarkBy", StringArgs{{QStringLiteral("name"), line.remark->by.name}}),
        .small = true};
    // The column is a fixed 166 wide, so the tip carries the full remark with its writer's name.
    row.cells[remarkColumn].tip = row.cells[remarkColumn].text;
  }
  // Without the right to edit, the button cell keeps no mark and no tip, but an existing remark is
  // still shown above.
  if (input.canEdit) {
    TableCell& button = row.cells[remarkButtonColumn];
    button.marks = {{line.remark ? Glyph::noteEdit : Glyph::noteAdd, Tone::brand}};
    button.tip = strings(line.remark ? "lg.editRemark" : "lg.addRemark");
  }
  return row;
}

}  // namespace

StatementView statementView(const PosStrings& strings, const StatementInput& input, const api::PartyLedgerDto& page) {
  StatementView view;
  const bool customer = input.party == LedgerParty::customer;
  view.body = strings(customer ? "lg.bodyCustomer" : "lg.bodySupplier");
  // The sign goes into the words and the figure is shown without it: a closing of -250.00 passes
  // -1.0 to owesLabel and prints 250.00. Only the sign is handed over as a double, so no amount
  // loses precision.
  const Decimal closing = parseMoney(page.closing);
  view.figures = {money(page.opening, input.currency), money(page.debit, input.currency),
                  money(page.credit, input.currency),
                  strings("lg.closing") + QStringLiteral(" · ") +
                      owesLabel(strings, customer, closing.isZero() ? 0.0 : (closing.isNegative() ? -1.0 : 1.0)),
                  money(closing.abs(), input.currency)};
  if (page.drift) {
    const std::optional<Decimal> drift = Decimal::parse(*page.drift);
    // Missing, unreadable and zero drift all give no warning. The message quotes the closing and
    // the party's balance, not the drift itself.
    if (drift && !drift->isZero()) {
      view.drift =
          strings("lg.drift", StringArgs{{QStringLiteral("closing"), money(page.closing, input.currency)},
                                         {QStringLiteral("balance"), money(page.party.balance, input.currency)}});
    }
  }
  view.page = page.page.toInt();
  view.pages = listPageCount(page.total.toInt64(), page.limit.toInt64());
  view.pager = view.pages > 1;

  // The opening balance belongs to the first page. Its date is blank for all time or when the
  // start can't be parsed.
  if (view.page <= 1) {
    const std::optional<Instant> from = parseInstant(page.from);
    const QString date = input.period.allTime || !from ? QString() : shortDate(*from);
    view.rows.push_back(
        totalRow(kOpeningRowId, date, strings("lg.opening"), std::nullopt, std::nullopt, page.opening, input.currency));
  }
  // This row stands between opening and total, so a period without lines on page 1 shows opening,
  // empty and total.
  if (page.data.empty()) {
    TableRow empty{kEmptyRowId, std::vector<TableCell>(remarkButtonColumn + 1)};
    empty.cells[particularsColumn] = {.text = strings("lg.empty"), .small = true};
    view.rows.push_back(std::move(empty));
  }
  for (const api::LedgerLineDto& line : page.data) view.rows.push_back(lineRow(strings, input, line));
  // The total closes the last page; a statement of one page has both opening and total. The test
  // also holds for a page past the end, for example page 3 of 2.
  if (view.page >= view.pages) {
    view.rows.push_back(
        totalRow(kTotalRowId, QString(), strings("lg.total"), page.debit, page.credit, page.closing, input.currency));
  }
  return view;
}

// The result points into page.data, so it may be used only while that page is alive and unchanged.
// Ids of the opening, total and empty rows match no line and give null.
const api::LedgerLineDto* ledgerLineOf(const api::PartyLedgerDto& page, const QString& rowId) {
  for (const api::LedgerLineDto& line : page.data) {
    if (line.id == rowId) return &line;
  }
  return nullptr;
}

const char* ledgerEditRight(LedgerParty party) {
  return party == LedgerParty::customer ? "dues.manage" : "purchases.manage";
}

}  // namespace ivrelt
