// What the party ledger panel shows of a statement page: the kind labels in both languages, the
// link targets, which page carries the opening and total rows, the drift warning, the figures
// and the cells of a line.
#include <gtest/gtest.h>

#include "core/ui/table_model.h"
#include "features/ledgers/model/party_ledger_view.h"
#include "ledgers_fixtures.h"

namespace ivrelt {
namespace {

using test::ledgerDto;
using test::ledgerLine;
using test::ledgerPage;

// Both languages are at hand because kind labels and the receipt's words depend on them; the
// statement tests further down use English only.
const PosStrings kEn(QStringLiteral("en"));
const PosStrings kBn(QStringLiteral("bn"));

// Goes through the DTO's own fromJson, so a test line is read from JSON just like the pages are.
api::LedgerLineDto lineOf(const Json& json) { return api::LedgerLineDto::fromJson(json); }

// March 2025 is the period, and its first day is what the opening row shows as "1 Mar". The remark
// buttons are on unless a test passes false.
StatementInput customerInput(bool canEdit = true) {
  return {LedgerParty::customer, QStringLiteral("BDT"), LedgerPeriod::of({{2025, 3, 1}, {2025, 3, 31}}), canEdit};
}

// Keeps the order of the rows, so comparing with a list checks their places as well as their
// presence.
QStringList rowIds(const StatementView& view) {
  QStringList ids;
  for (const TableRow& row : view.rows) ids << row.id;
  return ids;
}

// English shows the particulars as the service wrote them, while Bengali looks the kind up under
// "lg.kind." and falls back to the service's text for a kind it does not know.
TEST(LedgerLines, KindLabelIsTheServicesTextExceptInBengali) {
  const char* kinds[] = {"OPENING",
                         "SALE",
                         "PAID_AT_SALE",
                         "RETURN",
                         "MONEY_BACK",
                         "DUE_PAYMENT",
                         "DUE_PAYMENT_VOIDED",
                         "ADJUST",
                         "SETOFF",
                         "DELIVERY",
                         "OLD_DUE",
                         "OLD_DUE_VOIDED",
                         "PAYMENT",
                         "PAYMENT_VOIDED",
                         "CORRECTION",
                         "CORRECTION_VOIDED"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const api::LedgerLineDto line = lineOf(ledgerLine("l-1", kind, "0", "0", "0"));
    EXPECT_EQ(ledgerKindLabel(kEn, line), line.particulars);
    const QString key = QStringLiteral("lg.kind.") + QLatin1String(kind);
    // Checked first, so that a missing translation is named as such and not seen as a wrong label.
    ASSERT_TRUE(kBn.has(key));
    EXPECT_EQ(ledgerKindLabel(kBn, line), kBn(key));
    // Guards against a label that quietly fell back to the service's text.
    EXPECT_NE(ledgerKindLabel(kBn, line), line.particulars);
  }
  // WRITE_OFF is not among the kinds above; the row must still say something, so both languages
  // give the service's text.
  const api::LedgerLineDto unknown = lineOf(ledgerLine("l-2", "WRITE_OFF", "0", "0", "0"));
  EXPECT_EQ(ledgerKindLabel(kBn, unknown), QStringLiteral("Svc WRITE_OFF"));
  EXPECT_EQ(ledgerKindLabel(kEn, unknown), QStringLiteral("Svc WRITE_OFF"));
}

// Four types lead to a screen, with the id as the last part of the route. The others, the unknown
// GIFT_CARD among them, keep their label but have no target.
TEST(LedgerLines, LinkTargets) {
  struct Case {
    const char* type;
    const char* label;
    const char* target;  // nullptr: plain text
  };
  const Case cases[] = {
      {"SALE", "INV-1", "/pos/sales/x-1"},       {"PURCHASE", "PO-1", "/shop/purchases/x-1"},
      {"PARTNER", "Ali", "/shop/partners/x-1"},  {"SUPPLIER", "Rahim", "/shop/suppliers/x-1"},
      {"PURCHASE_RETURN", "PR-1", nullptr},      {"SUPPLIER_PAYMENT", "SP-1", nullptr},
      {"DUE_PAYMENT", "Money receipt", nullptr}, {"GIFT_CARD", "G-1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const api::LedgerLinkDto link =
        api::LedgerLinkDto::fromJson(Json{{"type", c.type}, {"id", "x-1"}, {"label", c.label}});
    const std::optional<LedgerLinkView> view = ledgerLinkView(kEn, link);
    // A link that opens nothing still yields a view, because its label is shown as plain text.
    ASSERT_TRUE(view);
    EXPECT_EQ(view->label, QString::fromLatin1(c.label));
    EXPECT_EQ(view->target, c.target ? std::optional<QString>(QString::fromLatin1(c.target)) : std::nullopt);
  }
  // Only a line without a link has no view at all.
  EXPECT_FALSE(ledgerLinkView(kEn, std::nullopt));
  // A receipt keeps its service label out of sight: the words are the shop's own.
  const api::LedgerLinkDto receipt =
      api::LedgerLinkDto::fromJson(Json{{"type", "DUE_PAYMENT"}, {"id", "p-1"}, {"label", "MR-0001"}});
  // MR-0001 does not appear: the label comes from the shop's strings. In the table above the two
  // agree only because the service's label was set to the same English words.
  EXPECT_EQ(ledgerLinkView(kBn, receipt)->label, kBn("lg.receipt"));
}

// The number of pages is the total divided by the limit, rounded up, and at least 1: 250 / 100
// gives 3, and 0 lines still give one page.
TEST(StatementView, OpeningOnTheFirstPageAndTotalOnTheLast) {
  struct Case {
    const char* name;
    int page;
    int total;
    int limit;
    Json lines;
    // The row ids from top to bottom. A single page carries both the opening and the total row,
    // and a middle page carries neither.
    QStringList want;
    int pages;
  };
  const Json one = Json::array({ledgerLine("a", "SALE", "10", "0", "10")});
  const Case cases[] = {
      {"page 1 of 3", 1, 250, 100, one, {kOpeningRowId, "a"}, 3},
      {"page 2 of 3", 2, 250, 100, one, {"a"}, 3},
      {"page 3 of 3", 3, 250, 100, one, {"a", kTotalRowId}, 3},
      {"a single empty page", 1, 0, 100, Json::array(), {kOpeningRowId, kEmptyRowId, kTotalRowId}, 1},
      {"a limit of 0 is one page", 1, 40, 0, one, {kOpeningRowId, "a", kTotalRowId}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StatementView view =
        statementView(kEn, customerInput(), ledgerDto(ledgerPage("CUSTOMER", c.page, c.total, c.limit, c.lines)));
    EXPECT_EQ(rowIds(view), c.want);
    EXPECT_EQ(view.pages, c.pages);
    // One page needs no pager, even when it is empty or the limit is 0.
    EXPECT_EQ(view.pager, c.pages > 1);
  }
}

// With no lines the view has three rows: the opening, the notice that nothing happened, and the
// total. That is why rows[1] is the notice.
TEST(StatementView, OpeningAndTotalRows) {
  const api::PartyLedgerDto page = ledgerDto(ledgerPage("CUSTOMER", 1, 1, 100, Json::array()));
  StatementView view = statementView(kEn, customerInput(), page);
  const TableRow& opening = view.rows.front();
  EXPECT_EQ(opening.cells[dateColumn].text, QStringLiteral("1 Mar"));
  EXPECT_EQ(opening.cells[particularsColumn].text, QStringLiteral("Opening balance"));
  EXPECT_EQ(opening.cells[balanceColumn].text, QStringLiteral("৳200.00"));
  // The opening row is a balance and no movement, so its debit and credit stay blank and do not
  // get the dash used on lines.
  EXPECT_TRUE(opening.cells[debitColumn].text.isEmpty());
  EXPECT_TRUE(opening.cells[creditColumn].text.isEmpty());
  const TableRow& total = view.rows.back();
  EXPECT_EQ(total.cells[particularsColumn].text, QStringLiteral("Total for the period"));
  EXPECT_EQ(total.cells[debitColumn].text, QStringLiteral("৳1,500.00"));
  EXPECT_EQ(total.cells[creditColumn].text, QStringLiteral("৳500.00"));
  EXPECT_EQ(total.cells[balanceColumn].text, QStringLiteral("৳1,200.00"));
  EXPECT_EQ(view.rows[1].cells[particularsColumn].text, QStringLiteral("Nothing in this period."));

  StatementInput allTime = customerInput();
  allTime.period = LedgerPeriod::everything();
  // Assigning view replaces the rows that opening and total refer to, so neither may be used from
  // here on and the first row is read afresh.
  view = statementView(kEn, allTime, page);
  EXPECT_TRUE(view.rows.front().cells[dateColumn].text.isEmpty()) << "all time has no opening day";
}

TEST(StatementView, FiguresAndDrift) {
  struct Case {
    const char* name;
    const char* type;
    const char* closing;
    // No value leaves the fixture's own drift in place. Neither "0.00" nor "abc", which is no
    // number, may raise a warning.
    std::optional<const char*> drift;
    const char* closingLabel;
    const char* closingValue;
    bool warned;
  };
  const Case cases[] = {
      {"a customer who owes", "CUSTOMER", "500.00", std::nullopt, "Closing balance · They owe", "৳500.00", false},
      {"a supplier owed by the shop the other way", "SUPPLIER", "-500.00", "0.00", "Closing balance · They owe you",
       "৳500.00", false},
      {"settled", "CUSTOMER", "0", "abc", "Closing balance · Settled", "৳0.00", false},
      {"a drift", "CUSTOMER", "1200.00", "-150.00", "Closing balance · They owe", "৳1,200.00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = ledgerPage(c.type, 1, 0, 100, Json::array());
    json["closing"] = c.closing;
    if (c.drift) json["drift"] = *c.drift;
    StatementInput input = customerInput();
    // The view input has to name the same party as the JSON, since the wording of the balance
    // differs between customer and supplier.
    input.party = std::string(c.type) == "CUSTOMER" ? LedgerParty::customer : LedgerParty::supplier;
    const StatementView view = statementView(kEn, input, ledgerDto(json));
    EXPECT_EQ(view.figures.closingLabel, QString::fromUtf8(c.closingLabel));
    EXPECT_EQ(view.figures.closing, QString::fromUtf8(c.closingValue));
    EXPECT_EQ(view.figures.opening, QStringLiteral("৳200.00"));
    EXPECT_EQ(view.drift.has_value(), c.warned);
    // Only the drift was changed, so both figures in the text read ৳1,200.00. The warning thus
    // follows the drift the service sent, not a comparison of the two figures. Only the start of
    // the text is fixed here.
    if (c.warned) {
      EXPECT_TRUE(
          view.drift->startsWith(QStringLiteral("This ledger closes at ৳1,200.00, but the balance on record "
                                                "is ৳1,200.00.")))
          << view.drift->toStdString();
    }
  }
}

TEST(StatementView, LineCells) {
  // Zero in both debit and balance, to show that they are treated differently: the debit becomes a
  // dash and the balance is written out.
  Json zero = ledgerLine("pay:1", "DUE_PAYMENT", "0.00", "300.00", "0.00");
  zero["voided"] = true;
  zero["link"] = Json{{"type", "DUE_PAYMENT"}, {"id", "p-1"}, {"label", "MR-1"}};
  const api::PartyLedgerDto page =
      ledgerDto(ledgerPage("CUSTOMER", 2, 250, 100, Json::array({test::ledgerSaleLine(), zero})));

  // Page 2 of 3 has no opening and no total row, so rows[0] and rows[1] are the two lines
  // themselves.
  StatementView view = statementView(kEn, customerInput(), page);
  ASSERT_EQ(view.rows.size(), 2u);
  const TableRow& sale = view.rows[0];
  EXPECT_EQ(sale.cells[dateColumn].text, QStringLiteral("04/03/2025, 14:30"));
  EXPECT_EQ(sale.cells[particularsColumn].text, QStringLiteral("Sale INV-0001"));
  EXPECT_EQ(sale.cells[particularsColumn].end, QStringLiteral("· Cash, bKash"));
  EXPECT_EQ(sale.cells[particularsColumn].sub, QStringLiteral("2 items · paid at the door"));
  EXPECT_EQ(sale.cells[particularsColumn].tip,
            QStringLiteral("1 × <b>Phone</b> (128 GB) @ ৳25,000.00\n2 × Tea 500g @ ৳140.00"));
  EXPECT_FALSE(sale.cells[particularsColumn].struck);
  EXPECT_EQ(sale.cells[linkColumn].text, QStringLiteral("INV-0001"));
  // The brand tone marks a link that can be opened; the receipt below has no tone for that reason.
  EXPECT_EQ(sale.cells[linkColumn].tone, Tone::brand);
  EXPECT_EQ(sale.cells[debitColumn].text, QStringLiteral("৳1,500.00"));
  EXPECT_EQ(sale.cells[creditColumn].text, QStringLiteral("—"));
  EXPECT_EQ(sale.cells[remarkColumn].text, QStringLiteral("Promised the rest Friday — Karim"));
  EXPECT_FALSE(sale.cells[remarkButtonColumn].marks.empty());
  // The tip follows the line: one with a remark offers to edit it, and one without offers to add
  // it.
  EXPECT_EQ(sale.cells[remarkButtonColumn].tip, QStringLiteral("Edit remark"));

  const TableRow& voided = view.rows[1];
  EXPECT_TRUE(voided.cells[particularsColumn].struck);
  EXPECT_EQ(voided.cells[linkColumn].text, QStringLiteral("Money receipt"));
  EXPECT_FALSE(voided.cells[linkColumn].tone.has_value()) << "a receipt opens nothing";
  EXPECT_EQ(voided.cells[debitColumn].text, QStringLiteral("—"));
  EXPECT_EQ(voided.cells[balanceColumn].text, QStringLiteral("৳0.00")) << "a zero balance is shown";
  EXPECT_EQ(voided.cells[remarkButtonColumn].tip, QStringLiteral("Add remark"));

  // The items' tooltip is the service's text, never markup.
  TableModel model(ledgerColumns());
  model.setRows(view.rows);
  // The cell holds the raw text, as checked above, and the model escapes it when asked for the
  // tooltip. Without that Qt could take the item's name for rich text and show it in bold.
  const QString tip = model.data(model.index(0, particularsColumn), Qt::ToolTipRole).toString();
  EXPECT_FALSE(tip.contains(QStringLiteral("<b>Phone")));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;Phone")));

  // Without the right to edit, both the button and its tip go, but the remark itself can still be
  // read.
  view = statementView(kEn, customerInput(/*canEdit=*/false), page);
  EXPECT_TRUE(view.rows[0].cells[remarkButtonColumn].marks.empty());
  EXPECT_FALSE(view.rows[0].cells[remarkButtonColumn].tip.has_value());
  EXPECT_EQ(view.rows[0].cells[remarkColumn].text, QStringLiteral("Promised the rest Friday — Karim"));
}

}  // namespace
}  // namespace ivrelt
