// The dues list's query and rows, how long a due has run, the ledger's heading actions and the
// rules of a payment and a correction, by table.
#include <gtest/gtest.h>

#include "core/time/instant.h"
#include "features/dues/model/due_ledger.h"
#include "features/dues/model/due_writes.h"
#include "features/dues/model/dues_list.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

const PosStrings kEn(QStringLiteral("en"));

// 12:00 in Dhaka on 1 Dec 2026.
Instant duesNoon() { return *Instant::parseIso8601(u"2026-12-01T06:00:00Z"); }
// Steps back in whole days of 24 hours, 86,400 seconds in microseconds. Thirty days before noon on
// 1 December is noon on 1 November, as Dhaka's clock does not shift in between.
Instant daysBefore(int days) { return Instant::fromUtcMicros(duesNoon().utcMicros() - qint64(days) * 86400'000'000); }

// Owes 100.00 unless told otherwise. The dates for owing since, last activity and last payment
// stay unset, so each test adds just the one it is about.
api::DueCustomerDto dueCustomer(std::optional<QString> name, std::optional<QString> phone,
                                QString balance = QStringLiteral("100.00")) {
  api::DueCustomerDto c;
  c.id = QStringLiteral("c1");
  c.name = std::move(name);
  c.phone = std::move(phone);
  c.dueBalance = std::move(balance);
  return c;
}

// Changing who is listed goes back to page 1, because page 3 of one list need not exist in
// another. Changing the page leaves the other choices alone.
TEST(DuesListModel, TheQueryGoesBackToPage1AndSendsOnlyWhatIsSet) {
  DuesFilter onPage3 = withDuesPage({}, 3);
  EXPECT_EQ(withDuesAll(onPage3, true).page, 1) << "a segment goes back to page 1";
  EXPECT_EQ(withDuesSearch(onPage3, QStringLiteral("karim")).page, 1) << "a search goes back to page 1";
  EXPECT_EQ(withDuesPage(withDuesAll({}, true), 2).all, true) << "a page keeps the segment";

  struct Case {
    const char* name;
    DuesFilter filter;
    std::optional<QString> q;
    std::optional<bool> all;
  };
  // What is not set is left out altogether: the owing view sends no all, not all=false, and a
  // search of blanks sends no q, not an empty one.
  const Case cases[] = {
      {"owing, no search", {}, std::nullopt, std::nullopt},
      {"blanks send no q", withDuesSearch({}, QStringLiteral("   ")), std::nullopt, std::nullopt},
      {"trimmed search", withDuesSearch({}, QStringLiteral("  0171 ")), QStringLiteral("0171"), std::nullopt},
      {"everyone", withDuesAll({}, true), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AppPosDueListQuery query = duesQuery(c.filter);
    EXPECT_EQ(query.q, c.q);
    EXPECT_EQ(query.all, c.all);
    EXPECT_EQ(query.page, c.filter.page);
  }
}

// Covers the list's frame once with an answer, for the page count and figures, and once while
// loading.
TEST(DuesListModel, PagesAndFiguresFollowTheAnswer) {
  struct Case {
    const char* name;
    int total;
    int pages;
  };
  // The page count rounds up and is never below 1: 41 customers at 20 a page need 3 pages, 40 need
  // 2, and 0 still gives 1. Each answer carries one row, so the count has to come from the total
  // and not from the rows.
  const Case cases[] = {{"nothing", 0, 1}, {"one short page", 7, 1}, {"41 of 20", 41, 3}, {"exactly 40", 40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::DuePageDto page;
    page.total = c.total;
    page.limit = 20;
    page.outstanding = QStringLiteral("1250.50");
    page.customersOwing = 4;
    page.data.push_back(dueCustomer(QStringLiteral("A"), std::nullopt));
    const AsyncValue<api::DuePageDto> value = AsyncValue<api::DuePageDto>::data(page);
    const ListFrameView view = duesListView(kEn, {}, &value, QStringLiteral("BDT"));
    EXPECT_EQ(view.pages, c.pages);
    ASSERT_EQ(view.stats.size(), 2u);
    EXPECT_EQ(view.stats[0].value, QString::fromUtf8("\u09f31,250.50"));
    EXPECT_EQ(view.stats[1].value, QStringLiteral("4"));
  }
  // Without an answer both figures are dashes; a zero would claim that nobody owes anything.
  const AsyncValue<api::DuePageDto> loading = AsyncValue<api::DuePageDto>::loading();
  const ListFrameView first = duesListView(kEn, {}, &loading, QStringLiteral("BDT"));
  EXPECT_EQ(first.stats[0].value, QString::fromUtf8("\u2014"));
  EXPECT_EQ(first.stats[1].value, QString::fromUtf8("\u2014"));
  // The empty title depends on the filter alone, so it is already right while the list loads.
  EXPECT_EQ(duesListView(kEn, {}, &loading, QStringLiteral("BDT")).emptyTitle,
            QStringLiteral("Nobody owes you anything"));
  EXPECT_EQ(duesListView(kEn, withDuesAll({}, true), &loading, QStringLiteral("BDT")).emptyTitle,
            QStringLiteral("No due history yet"));
}

// The title is the name, or the phone when there is no name. The phone fills the second line only
// if it is not already the title.
TEST(DuesListModel, ARowShowsWhoOnceAndTheBalanceInWarnOnlyWhenOwed) {
  struct Case {
    const char* name;
    std::optional<QString> customerName;
    std::optional<QString> phone;
    QString balance;
    QString title;
    std::optional<QString> sub;
    std::optional<Tone> tone;
  };
  // The balance is read before its tone is chosen: " 0.01 " with its blanks still counts as owed,
  // while zero, a credit and text that is no number get no tone. A phone made of blanks counts as
  // none, which leaves the title empty.
  const Case cases[] = {
      {"name and phone", QStringLiteral("Karim"), QStringLiteral("01711"), QStringLiteral("50.00"),
       QStringLiteral("Karim"), QStringLiteral("01711"), Tone::warn},
      {"phone only, shown once", std::nullopt, QStringLiteral("01711"), QStringLiteral("50.00"),
       QStringLiteral("01711"), std::nullopt, Tone::warn},
      {"name only", QStringLiteral("Karim"), std::nullopt, QStringLiteral(" 0.01 "), QStringLiteral("Karim"),
       std::nullopt, Tone::warn},
      {"neither", std::nullopt, QStringLiteral("  "), QStringLiteral("50.00"), QString(), std::nullopt, Tone::warn},
      {"settled in the everyone view", QStringLiteral("Rina"), std::nullopt, QStringLiteral("0.00"),
       QStringLiteral("Rina"), std::nullopt, std::nullopt},
      {"a credit", QStringLiteral("Rina"), std::nullopt, QStringLiteral("-20.00"), QStringLiteral("Rina"), std::nullopt,
       std::nullopt},
      {"unreadable counts as 0", QStringLiteral("Rina"), std::nullopt, QStringLiteral("n/a"), QStringLiteral("Rina"),
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::DueCustomerDto customer = dueCustomer(c.customerName, c.phone, c.balance);
    const TableRow row = dueTableRow(kEn, customer, QStringLiteral("BDT"), duesNoon());
    ASSERT_EQ(row.cells.size(), 4u);
    EXPECT_EQ(row.cells[0].text, c.title);
    EXPECT_EQ(row.cells[0].sub, c.sub);
    EXPECT_EQ(row.cells[3].tone, c.tone);
    EXPECT_EQ(row.cells[2].text, QString::fromUtf8("\u2014")) << "no last activity";
  }
  api::DueCustomerDto active = dueCustomer(QStringLiteral("K"), std::nullopt);
  // 20:05 UTC is 02:05 the next morning in Dhaka, so both day and hour differ from the stored
  // text.
  active.lastActivityAt = QStringLiteral("2026-11-30T20:05:00Z");
  EXPECT_EQ(dueTableRow(kEn, active, QStringLiteral("BDT"), duesNoon()).cells[2].text,
            QStringLiteral("01/12/2026, 02:05"))
      << "on the shop's clock";
}

// Measures from the moment the due began to a fixed now, so the results do not depend on the day
// the test runs.
TEST(DuesListModel, HowLongSomeoneHasOwed) {
  struct Case {
    const char* name;
    std::optional<int> daysAgo;
    const char* text;
    bool overdue;
  };
  // The edge is between 30 and 31: thirty days are still fine, the thirty-first makes the due
  // overdue. Day 0 has wording of its own, and 1 takes the singular.
  const Case cases[] = {
      {"nothing owed", std::nullopt, "\u2014", false},
      {"today", 0, "Since today", false},
      {"yesterday", 1, "1 day", false},
      {"30 days", 30, "30 days", false},
      {"31 days is overdue", 31, "31 days", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Instant> since = c.daysAgo ? std::optional<Instant>(daysBefore(*c.daysAgo)) : std::nullopt;
    EXPECT_EQ(owedFor(kEn, since, duesNoon()), (OwedFor{QString::fromUtf8(c.text), c.overdue}));
  }
  // A date that cannot be read is treated like one that is missing, so the row shows a dash and is
  // still drawn.
  api::DueCustomerDto unreadable = dueCustomer(QStringLiteral("K"), std::nullopt);
  unreadable.owingSince = QStringLiteral("soon");
  EXPECT_EQ(dueTableRow(kEn, unreadable, QStringLiteral("BDT"), duesNoon()).cells[1].text, QString::fromUtf8("\u2014"));
  api::DueCustomerDto late = dueCustomer(QStringLiteral("K"), std::nullopt);
  // From 31 October to 1 December is 31 days, just over the limit, so the age turns bad and strong
  // in the row itself.
  late.owingSince = QStringLiteral("2026-10-31T06:00:00Z");
  const TableCell age = dueTableRow(kEn, late, QStringLiteral("BDT"), duesNoon()).cells[1];
  EXPECT_EQ(age.tone, Tone::bad);
  EXPECT_TRUE(age.strong);
}

// Taking a payment needs dues.manage and a balance above zero. Adjusting needs both rights, but
// goes by no balance, so a settled or credited ledger can still be corrected.
TEST(DueLedgerModel, HeadingActionsFollowRightsAndTheBalance) {
  struct Case {
    const char* name;
    QStringList rights;
    QString balance;
    DueLedgerActions want;
  };
  const QString dues = QStringLiteral("dues.manage");
  const QString shop = QStringLiteral("shop.manage");
  // The pair "dues only" and "shop only" shows that neither right alone allows an adjustment, and
  // that shop.manage does not stand in for dues.manage when receiving.
  const Case cases[] = {
      {"both rights, owing", {dues, shop}, QStringLiteral("10.00"), {.adjust = true, .receive = true}},
      {"both rights, settled", {dues, shop}, QStringLiteral("0.00"), {.adjust = true, .receive = false}},
      {"both rights, in credit", {dues, shop}, QStringLiteral("-5.00"), {.adjust = true, .receive = false}},
      {"dues only", {dues}, QStringLiteral("10.00"), {.adjust = false, .receive = true}},
      {"shop only", {shop}, QStringLiteral("10.00"), {.adjust = false, .receive = false}},
      {"neither", {}, QStringLiteral("10.00"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosContext context;
    context.permissions = c.rights;
    EXPECT_EQ(dueLedgerActions(context, c.balance), c.want);
  }
}

// The three figures are the balance, how long it has been owed and the last payment. The same
// customer is then moved one day further back to cross the overdue limit.
TEST(DueLedgerModel, TheFiguresSayHowLongAndWhenLastPaid) {
  api::DueCustomerDto settled = dueCustomer(QStringLiteral("K"), std::nullopt, QStringLiteral("0.00"));
  std::vector<DueFigure> f = dueLedgerFigures(kEn, settled, QStringLiteral("BDT"), duesNoon());
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].value, QString::fromUtf8("\u2014"));
  EXPECT_EQ(f[1].hint, QStringLiteral("Nothing owed"));
  EXPECT_EQ(f[2].hint, QStringLiteral("Nothing paid back yet"));

  api::DueCustomerDto owing = dueCustomer(QStringLiteral("K"), std::nullopt, QStringLiteral("1250.00"));
  owing.owingSince = QStringLiteral("2026-11-01T06:00:00Z");
  // 19:30 UTC on 20 November is 01:30 on 21 November in Dhaka, and the short date and the hint
  // must agree on that day.
  owing.lastPaymentAt = QStringLiteral("2026-11-20T19:30:00Z");
  f = dueLedgerFigures(kEn, owing, QStringLiteral("BDT"), duesNoon());
  EXPECT_EQ(f[0].value, QString::fromUtf8("\u09f31,250.00"));
  EXPECT_EQ(f[1].value, QStringLiteral("30 days"));
  EXPECT_EQ(f[1].hint, QStringLiteral("Since 1 Nov 2026"));
  EXPECT_EQ(f[2].value, QStringLiteral("21 Nov")) << "the shop's day";
  EXPECT_EQ(f[2].hint, QStringLiteral("21/11/2026, 01:30"));
  // One day earlier than before makes 31 days, and the hint changes from the starting date to the
  // advice to send a reminder.
  owing.owingSince = QStringLiteral("2026-10-31T06:00:00Z");
  f = dueLedgerFigures(kEn, owing, QStringLiteral("BDT"), duesNoon());
  EXPECT_EQ(f[1].value, QStringLiteral("31 days"));
  EXPECT_EQ(f[1].hint, QStringLiteral("Over 30 days. Worth a reminder."));

  // The job is named after the phone, not the name. Without a phone only the prefix with its
  // trailing blank is left, even though the customer has a name.
  EXPECT_EQ(dueStatementJobName(dueCustomer(QStringLiteral("K"), QStringLiteral("01711"))),
            QStringLiteral("Due 01711"));
  EXPECT_EQ(dueStatementJobName(dueCustomer(QStringLiteral("K"), std::nullopt)), QStringLiteral("Due "));
}

// The back desk is in every context and never has a session. An empty session on the front
// register is enough to open it, since the tests depend on its presence and not on its contents.
PosContext dueDrawerContext(bool open) {
  PosContext context;
  api::PosRegisterDto closed;
  closed.id = QStringLiteral("r0");
  closed.name = QStringLiteral("Back desk");
  context.registers.push_back(closed);
  if (open) {
    api::PosRegisterDto front;
    front.id = QStringLiteral("r1");
    front.name = QStringLiteral("Front");
    front.openSession = api::SessionSummaryDto{};
    context.registers.push_back(front);
  }
  return context;
}

// First which registers can take cash and what the form starts with, then when a payment may be
// received.
TEST(DuePaymentModel, DrawersMethodsAndWhenItCanBeReceived) {
  const std::vector<DueDrawer> none = dueDrawers(dueDrawerContext(false));
  EXPECT_TRUE(none.empty()) << "a register without an open shift takes no cash";
  // The starting method is not simply the first choice: without a drawer the form starts on bKash
  // while the list of choices begins with card.
  EXPECT_EQ(duePayStart(none).method, api::DuePaymentInputDtoMethod::bkash);
  EXPECT_EQ(dueMethodChoices(false).front(), api::DuePaymentInputDtoMethod::card) << "no cash without a drawer";
  const std::vector<DueDrawer> open = dueDrawers(dueDrawerContext(true));
  // The context has two registers, but only the one with an open session counts. With a drawer the
  // form starts on cash and already points at that register.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(duePayStart(open).method, api::DuePaymentInputDtoMethod::cash);
  EXPECT_EQ(duePayStart(open).registerId, QStringLiteral("r1"));
  EXPECT_EQ(dueMethodChoices(true).size(), 7u);
  EXPECT_EQ(dueMethodLabel(kEn, api::DuePaymentInputDtoMethod::bankTransfer), QStringLiteral("Bank transfer"));

  struct Case {
    const char* name;
    const char* amount;
    api::DuePaymentInputDtoMethod::Member method;
    std::optional<QString> drawer;
    bool tooMuch;
    bool can;
  };
  using M = api::DuePaymentInputDtoMethod;
  // Every case is checked against 1250.00 owed. The exact amount passes and 1250.01 is too much.
  // Zero and blank cannot be received either, but are not flagged as too much. Only cash asks for
  // a drawer.
  const Case cases[] = {
      {"equal to what is owed", "1250", M::cash, QStringLiteral("r1"), false, true},
      {"with commas", "1,250.00", M::bkash, std::nullopt, false, true},
      {"a paisa more", "1250.01", M::cash, QStringLiteral("r1"), true, false},
      {"zero, no message", "0", M::cash, QStringLiteral("r1"), false, false},
      {"blank", "", M::bkash, std::nullopt, false, false},
      {"cash without a drawer", "10", M::cash, std::nullopt, false, false},
      {"card needs no drawer", "10", M::card, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DuePayForm form{.amount = QString::fromLatin1(c.amount), .method = c.method, .registerId = c.drawer};
    const DuePayCheck check = duePayCheck(form, QStringLiteral("1250.00"));
    EXPECT_EQ(check.tooMuch, c.tooMuch);
    EXPECT_EQ(check.canReceive, c.can);
  }
  // The filled-in amount drops the zeros at its end: 1250.00 becomes 1250 and 99.50 becomes 99.5.
  EXPECT_EQ(dueAllOfIt(QStringLiteral("1250.00")), QStringLiteral("1250"));
  EXPECT_EQ(dueAllOfIt(QStringLiteral("99.50")), QStringLiteral("99.5"));
}

TEST(DuePaymentModel, TheBodyCarriesTheDrawerOnlyWithCashAndTheToastWhatIsLeft) {
  DuePayForm form{.amount = QStringLiteral("500"),
                  .method = api::DuePaymentInputDtoMethod::cash,
                  .registerId = QStringLiteral("r1"),
                  .note = QStringLiteral("  ")};
  // The slash in the id is sent as %2F, otherwise it would split the path and address something
  // else. The note of blanks is left out of the body.
  EXPECT_EQ(duePayRequest(QStringLiteral("c/1"), form),
            (KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/dues/c%2F1/payments"),
                          R"({"amount":500.0,"method":"CASH","registerId":"r1"})"}));
  // Only the method and the note change; registerId still holds r1, as it would after switching
  // away from cash in the form.
  form.method = api::DuePaymentInputDtoMethod::nagad;
  form.note = QStringLiteral(" TrxID 9 ");
  EXPECT_EQ(duePayRequest(QStringLiteral("c1"), form).body,
            QByteArray(R"({"amount":500.0,"method":"NAGAD","note":"TrxID 9"})"))
      << "the register chosen earlier stays out";

  const api::DueCustomerDto karim = dueCustomer(QStringLiteral("Karim"), QStringLiteral("01711"));
  // The wording follows the balance left after the payment, not the amount paid: at 0.00 the due
  // is settled, and the 500 is not mentioned.
  EXPECT_EQ(duePayDone(kEn, karim, Decimal(500), QStringLiteral("0.00"), QStringLiteral("BDT")),
            QStringLiteral("Karim has paid off everything they owed."));
  EXPECT_EQ(duePayDone(kEn, dueCustomer(std::nullopt, std::nullopt), Decimal(500), QStringLiteral("0.00"),
                       QStringLiteral("BDT")),
            QStringLiteral("The customer has paid off everything they owed."));
  EXPECT_EQ(duePayDone(kEn, karim, Decimal(500), QStringLiteral("750.00"), QStringLiteral("BDT")),
            QString::fromUtf8("\u09f3500.00 received. They still owe \u09f3750.00."));
  // The title tries the name, then the phone, and falls back to a general word when both are
  // missing.
  EXPECT_EQ(duePayTitle(kEn, dueCustomer(std::nullopt, std::nullopt)), QStringLiteral("Payment from customer"));
  EXPECT_EQ(duePayTitle(kEn, dueCustomer(std::nullopt, QStringLiteral("01711"))), QStringLiteral("Payment from 01711"));
}

// The amount is typed without a sign, and the choice to add or take off supplies it: 500 taken off
// is sent as -500.
TEST(DueAdjustModel, TheSignFollowsTheChoiceAndAReasonIsNeeded) {
  struct Case {
    const char* name;
    bool add;
    const char* amount;
    const char* reason;
    bool ready;
    const char* body;
  };
  // A null body marks a form that must not be sent. A lone point and "5a" are refused as numbers,
  // zero because it would change nothing, and a reason of blanks counts as no reason.
  const Case cases[] = {
      {"take off 500", false, "500", "Counted twice", true, R"({"amount":-500,"note":"Counted twice"})"},
      {"add 500", true, "500", " old bill ", true, R"({"amount":500,"note":"old bill"})"},
      {"a fraction", false, "99.5", "x", true, R"({"amount":-99.5,"note":"x"})"},
      {"a reason of blanks", true, "500", "   ", false, nullptr},
      {"zero", true, "0", "x", false, nullptr},
      {"a lone point", true, ".", "x", false, nullptr},
      {"not a number", true, "5a", "x", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DueAdjustForm form{
        .add = c.add, .amount = QString::fromLatin1(c.amount), .reason = QString::fromLatin1(c.reason)};
    EXPECT_EQ(dueAdjustReady(form), c.ready);
    // The body is compared only for forms that are ready, as the others are stopped before a
    // request is made.
    if (c.body != nullptr) EXPECT_EQ(dueAdjustRequest(QStringLiteral("c1"), form).body, QByteArray(c.body));
  }
  // The path depends on the customer alone, so an empty form is enough to check it.
  EXPECT_EQ(dueAdjustRequest(QStringLiteral("c1"), {}).path, QStringLiteral("/api/v1/app/pos/dues/c1/adjust"));
}

}  // namespace
}  // namespace ivrelt
