// The pay panel's figures, tender records, cash suggestions, number pad and tender picking.
#include "features/till/model/pay_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ivrelt {
namespace {

// Runs the pay panel's arithmetic on tables of plain text, with no widget, till or service
// involved. Amounts go in as the cashier would type them; PayMath turns the rows, total and credit
// into figures, and tenders() turns those into the records of a sale. The describe overloads
// flatten lists into one string, so a failed comparison prints the whole list at once. The
// remaining tests cover the steps around that sum: reading typed text, suggesting cash, pad keys
// and picking a tender.
Decimal amount(const char* text) { return Decimal::parse(text).value(); }

TenderRow rowOf(int id, const char* tender, const char* typed, const char* reference = "") {
  return TenderRow{id, QString::fromLatin1(tender), QString::fromUtf8(typed), QString::fromUtf8(reference)};
}

// A reference is printed in brackets when there is one, so a missing reference and a present one
// give different text. The closing "; " after the last record is part of the expected strings.
std::string describe(const QList<TenderRecord>& records) {
  std::string out;
  for (const TenderRecord& r : records)
    out += r.tender.toStdString() + " " + r.amount.toStdString() +
           (r.reference ? " [" + r.reference->toStdString() + "]" : std::string()) + "; ";
  return out;
}

// The amount stands in quotes so that a cleared row shows as '' and cannot be missed.
std::string describe(const QList<TenderRow>& rows) {
  std::string out;
  for (const TenderRow& r : rows)
    out += std::to_string(r.id) + " " + r.tender.toStdString() + " '" + r.amount.toStdString() + "'; ";
  return out;
}

TEST(PayMath, FiguresOfTheRows) {
  struct Case {
    const char* name;
    const char* total;
    const char* credit;
    QList<TenderRow> rows;
    // Total less credit, not below zero and rounded to cents: a total of 10.005 is payable as
    // 10.01.
    const char* payable;
    // Payable less the rows that are neither cash nor due, not below zero.
    const char* afterWallets;
    // What a due row takes on: 750 after wallets less 300 in cash is 450. Zero when no row is a
    // due row.
    const char* due;
    // Still short after cash, and zero once a due row takes the rest.
    const char* remaining;
    // The after-wallets sum less the due: 750 − 450 = 300.
    const char* cashNeeded;
    // Cash above cashNeeded: 900 − 750 = 150.
    const char* change;
    // Credit above the total: 1200 − 1000 = 200.
    const char* refund;
    bool cashNotNeeded;
    // Set when the wallets alone exceed the payable, as 700 + 400 does against 1000. Too much cash
    // counts as change instead.
    bool overpaid;
    // Rows worth nothing are left out, a due row carries its computed amount, and references are
    // trimmed. When no record would remain, a single CASH 0 stands in.
    std::string tenders;
  };
  const Case cases[] = {
      {"cash over the total gives change",
       "1250",
       "0",
       {rowOf(1, "CASH", "2000")},
       "1250",
       "1250",
       "0",
       "0",
       "1250",
       "750",
       "0",
       false,
       false,
       "CASH 2000; "},
      {"cash and a wallet short of the total",
       "1250",
       "0",
       {rowOf(1, "CASH", "500"), rowOf(2, "BKASH", "500", " TX9 ")},
       "1250",
       "750",
       "0",
       "250",
       "750",
       "0",
       "0",
       false,
       false,
       "CASH 500; BKASH 500 [TX9]; "},
      {"a due row takes the rest",
       "1250",
       "0",
       {rowOf(1, "BKASH", "500"), rowOf(2, "DUE", ""), rowOf(3, "CASH", "300")},
       "1250",
       "750",
       "450",
       "0",
       "300",
       "0",
       "0",
       false,
       false,
       "BKASH 500; DUE 450; CASH 300; "},
      {"cash alone covers what wallets leave: no due",
       "1250",
       "0",
       {rowOf(1, "CARD", "500"), rowOf(2, "DUE", ""), rowOf(3, "CASH", "900")},
       "1250",
       "750",
       "0",
       "0",
       "750",
       "150",
       "0",
       false,
       false,
       "CARD 500; CASH 900; "},
      {"exchange credit above the bill",
       "1000",
       "1200",
       {},
       "0",
       "0",
       "0",
       "0",
       "0",
       "0",
       "200",
       false,
       false,
       "CASH 0; "},
      {"wallets pay too much",
       "1000",
       "0",
       {rowOf(1, "CARD", "700"), rowOf(2, "NAGAD", "400")},
       "1000",
       "0",
       "0",
       "0",
       "0",
       "0",
       "0",
       false,
       true,
       "CARD 700; NAGAD 400; "},
      {"cash while wallets already cover it",
       "1000",
       "0",
       {rowOf(1, "CARD", "1000"), rowOf(2, "CASH", "50")},
       "1000",
       "0",
       "0",
       "0",
       "0",
       "50",
       "0",
       true,
       false,
       "CARD 1000; CASH 50; "},
      {"credit lowers what is payable",
       "1000",
       "250.5",
       {rowOf(1, "CASH", "800")},
       "749.5",
       "749.5",
       "0",
       "0",
       "749.5",
       "50.5",
       "0",
       false,
       false,
       "CASH 800; "},
      {"typed amounts with commas, blanks and junk",
       "5000",
       "0",
       {rowOf(1, "CASH", " 1,000 "), rowOf(2, "CARD", "-200"), rowOf(3, "OTHER", "abc"),
        rowOf(4, "ROCKET", "1,2,00.5")},
       "5000",
       "3799.5",
       "0",
       "2799.5",
       "3799.5",
       "0",
       "0",
       false,
       false,
       "CASH 1000; ROCKET 1200.5; "},
      {"half a cent of total",
       "10.005",
       "0",
       {rowOf(1, "CASH", "10")},
       "10.01",
       "10.01",
       "0",
       "0.01",
       "10.01",
       "0",
       "0",
       false,
       false,
       "CASH 10; "},
      {"nothing typed",
       "300",
       "0",
       {rowOf(1, "CASH", "")},
       "300",
       "300",
       "0",
       "300",
       "300",
       "0",
       "0",
       false,
       false,
       "CASH 0; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PayMath pay(amount(c.total), amount(c.credit), c.rows);
    // The panel's figures for the total a scan gave, from the rows it had already read.
    const PayMath rescanned = PayMath(amount("123456.78"), amount(c.credit), c.rows).withTotal(amount(c.total));
    // Both ways of building the figures must agree. The second starts from 123456.78, so a figure
    // that withTotal failed to work out again would still reflect that total and show up here.
    for (const PayMath* p : {&pay, &rescanned}) {
      SCOPED_TRACE(p == &pay ? "read with the total" : "given the total later");
      EXPECT_EQ(p->payable(), amount(c.payable));
      EXPECT_EQ(p->afterWallets(), amount(c.afterWallets));
      EXPECT_EQ(p->dueAmount(), amount(c.due));
      EXPECT_EQ(p->remaining(), amount(c.remaining));
      EXPECT_EQ(p->cashNeeded(), amount(c.cashNeeded));
      EXPECT_EQ(p->change(), amount(c.change));
      EXPECT_EQ(p->refund(), amount(c.refund));
      EXPECT_EQ(p->cashNotNeeded(), c.cashNotNeeded);
      EXPECT_EQ(p->overpaid(), c.overpaid);
      EXPECT_EQ(describe(tenders(*p)), c.tenders);
    }
  }
}

// needsCustomer is told whether the bill has a customer. What counts is the amount left on the due
// row, not the row itself: with 1250 paid in cash the due is zero and no customer is needed.
TEST(PayMath, DueNeedsACustomer) {
  const PayMath owed(amount("1250"), Decimal(), {rowOf(1, "DUE", "")});
  EXPECT_EQ(owed.dueAmount(), amount("1250"));
  EXPECT_TRUE(owed.needsCustomer(false));
  EXPECT_FALSE(owed.needsCustomer(true));
  const PayMath paid(amount("1250"), Decimal(), {rowOf(1, "DUE", ""), rowOf(2, "CASH", "1250")});
  EXPECT_FALSE(paid.needsCustomer(false)) << "a due row with nothing left on it";
}

TEST(AmountText, ReadsAsTheTillReadsIt) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  // Commas are dropped wherever they stand and blanks are trimmed at the ends; what is left must
  // read as a number above zero, or the result is 0. The commas have to go before the trimming: "
  // ,5 , " trimmed first would still end in a blank once its commas were gone. The 100-digit limit
  // counts the text without commas.
  const Case cases[] = {
      {"plain", "1250.5", "1250.5"},
      {"thousands comma", "1,250", "1250"},
      {"blanks around", "  75 ", "75"},
      {"negative", "-5", "0"},
      {"zero", "0", "0"},
      {"not a number", "12a", "0"},
      {"empty", "", "0"},
      {"Bengali digits", "১২", "0"},
      {"exponent", "1e3", "1000"},
      {"commas and blanks at the edges", " ,5 , ", "5"},
      {"a blank inside", "1 000", "0"},
      {"no-break spaces around", "\u00a075\u00a0", "75"},
      {"100 digits once the commas are gone",
       "1,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,"
       "000,000,000,000,000,000",
       "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
      {"101 digits",
       "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(amountOf(QString::fromUtf8(c.text)), amount(c.want));
  }
}

TEST(CashSuggestions, NextRoundAmountsAbove) {
  struct Case {
    const char* name;
    const char* amount;
    std::vector<std::string> want;
  };
  // The results fit rounding up to a multiple of 100, 500 and 1000, then dropping repeats and
  // whatever is not above the amount. For 1234.5 that gives 1300, 1500 and 2000; for 950 all three
  // steps land on 1000; 1500 is already a multiple of 100 and 500, so 2000 alone is left.
  const Case cases[] = {
      {"three steps", "1234.5", {"1300", "1500", "2000"}},
      {"repeats dropped", "950", {"1000"}},
      {"multiple of 1000", "3000", {}},
      {"zero", "0", {}},
      {"a multiple of 500 leaves the next thousand", "1500", {"2000"}},
      {"just above a hundred", "100.01", {"200", "500", "1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const Decimal& d : cashSuggestions(amount(c.amount))) got.push_back(d.toStdString());
    EXPECT_EQ(got, c.want);
  }
}

TEST(NumberPad, KeysOnTheAmountText) {
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    const char* want;
  };
  // The text may grow to nine characters. A key that would pass the limit is refused whole: "00"
  // on eight characters adds nothing, not a single zero. A lone zero is replaced by the next
  // digit, so no amount starts like "07".
  const Case cases[] = {
      {"append", "12", "3", "123"},
      {"double zero on empty", "", "00", "00"},
      {"double zero after a lone zero", "0", "00", "0"},
      {"digit replaces a lone zero", "0", "7", "7"},
      {"zero on a lone zero", "0", "0", "0"},
      {"backspace", "125", "⌫", "12"},
      {"backspace on empty", "", "⌫", ""},
      {"ninth character allowed", "12345678", "9", "123456789"},
      {"tenth character refused", "123456789", "1", "123456789"},
      {"double zero overflowing refused", "12345678", "00", "12345678"},
      {"appends after a pre-filled amount", "1250.5", "0", "1250.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(applyKey(QString::fromUtf8(c.text), QString::fromUtf8(c.key)), QString::fromUtf8(c.want));
  }
}

TEST(PlainAmount, ShortestText) {
  EXPECT_EQ(plain(amount("1250.50")), "1250.5");
  EXPECT_EQ(plain(amount("1250.00")), "1250");
  EXPECT_EQ(plain(amount("0.05")), "0.05");
  EXPECT_EQ(plain(Decimal()), "0");
}

TEST(PickTender, AddsOrActivatesARow) {
  struct Case {
    const char* name;
    QList<TenderRow> rows;
    const char* payable;
    const char* code;
    std::optional<int> active;
    std::string rowsAfter;
  };
  // A new row takes id 5, the number handed to pickTender. Picking a card or wallet empties the
  // cash row first, then fills the new row with what is unpaid: 1250, not 1250 − 2000. A due row
  // stays without text because its amount is computed, and the cash row becomes the active one, if
  // there is one.
  const Case cases[] = {
      {"card clears the cash and takes the payable",
       {rowOf(1, "CASH", "2000")},
       "1250",
       "CARD",
       5,
       "1 CASH ''; 5 CARD '1250'; "},
      {"cash takes what the wallets leave",
       {rowOf(1, "BKASH", "500")},
       "1250",
       "CASH",
       5,
       "1 BKASH '500'; 5 CASH '750'; "},
      {"a tender picked twice only activates",
       {rowOf(1, "CASH", "20"), rowOf(2, "CARD", "5")},
       "100",
       "CARD",
       2,
       "1 CASH '20'; 2 CARD '5'; "},
      {"due clears the cash and activates it",
       {rowOf(1, "CARD", "100"), rowOf(2, "CASH", "900")},
       "1250",
       "DUE",
       2,
       "1 CARD '100'; 2 CASH ''; 5 DUE ''; "},
      {"due without cash activates nothing",
       {rowOf(1, "CARD", "100")},
       "1250",
       "DUE",
       std::nullopt,
       "1 CARD '100'; 5 DUE ''; "},
      {"wallets already cover it: empty amount",
       {rowOf(1, "CARD", "1300")},
       "1250",
       "NAGAD",
       5,
       "1 CARD '1300'; 5 NAGAD ''; "},
      {"the rest is shown plainly", {}, "1250.50", "ROCKET", 5, "5 ROCKET '1250.5'; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PickedTender picked = pickTender(5, amount(c.payable), c.rows, QString::fromLatin1(c.code));
    EXPECT_EQ(picked.activeId, c.active);
    EXPECT_EQ(describe(picked.rows), c.rowsAfter);
  }
  // Picking DUE empties the amount of the cash row but must leave its reference in place.
  const QList<TenderRow> withReference{rowOf(1, "CASH", "10", "slip 4")};
  EXPECT_EQ(pickTender(2, amount("5"), withReference, "DUE").rows[0].reference, "slip 4");
}

}  // namespace
}  // namespace ivrelt
