// The return sheet's form by table: how it opens, what it offers, the paid and due parts of the
// refund, and the body it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/sales/model/return_draft.h"
#include "sales_fixtures.h"

namespace ivrelt {
namespace {

using Tender = ReturnDraft::Tender;

// Expected texts in these tests are the English ones.
const PosStrings kWords(QStringLiteral("en"));

// r-1 has no open shift, r-2 has one but is switched off, and r-3 has one and is on. The first
// drawer with an open shift is therefore r-2, which the tests expect as the default.
std::vector<api::PosRegisterDto> openTills() {
  return {test::counterRegister("r-1", "Front", false), test::counterRegister("r-2", "Back", true, false),
          test::counterRegister("r-3", "Side", true)};
}

ReturnDraft draftOf(Json sale, std::vector<api::PosRegisterDto> registers = openTills()) {
  return ReturnDraft(test::sale(std::move(sale)), test::counterContext({}, std::move(registers)));
}

// The body as compact JSON, with its fields in the order it writes them. Some tests compare the
// whole string, so adding or moving a field there breaks them.
std::string bodyText(const ReturnDraft& draft) { return draft.body().toJson().dump(); }

// The opening tender follows from three things. A customer with nothing left paid on the sale
// starts on the due; otherwise it is cash when some register has an open shift, and card when none
// has. The due is offered only when the sale has a customer.
TEST(ReturnDraft, HowItOpens) {
  struct Case {
    const char* name;
    Json sale;
    std::vector<api::PosRegisterDto> registers;
    Tender tender;
    std::optional<QString> drawer;
    std::vector<Tender> choices;
  };
  // The order is the one the sheet offers and is compared exactly. Cash has to stay first, because
  // the list without cash is made by skipping the first entry.
  const std::vector<Tender> all{Tender::cash,   Tender::card,         Tender::bkash, Tender::nagad,
                                Tender::rocket, Tender::bankTransfer, Tender::other};
  std::vector<Tender> withDue = all;
  withDue.push_back(Tender::due);
  const std::vector<Tender> noCash(all.begin() + 1, all.end());
  // What counts as paid is the total paid plus dues paid later, less what was refunded. So 300 -
  // 300 leaves 0 and opens on the due, while 0 + 50 leaves 50 and does not. That last case has no
  // registers, so it opens on card instead of cash.
  const Case cases[] = {
      // A switched-off register with an open shift still has a drawer.
      {"a walk-in with a shift open: cash from the first open drawer", Json::object(), openTills(), Tender::cash,
       QStringLiteral("r-2"), all},
      {"a walk-in without any open shift: card, and no cash offered",
       Json::object(),
       {test::counterRegister("r-1", "Front", false)},
       Tender::card,
       std::nullopt,
       noCash},
      {"a customer who paid nothing: off the due",
       {{"customerId", "c-1"}, {"totalPaid", "0.00"}, {"paymentStatus", "UNPAID"}},
       openTills(),
       Tender::due,
       QStringLiteral("r-2"),
       withDue},
      {"a customer whose payment was all handed back: off the due",
       {{"customerId", "c-1"}, {"totalPaid", "300"}, {"totalRefunded", "300"}},
       openTills(),
       Tender::due,
       QStringLiteral("r-2"),
       withDue},
      {"a customer who paid part: cash",
       {{"customerId", "c-1"}, {"totalPaid", "200.00"}},
       openTills(),
       Tender::cash,
       QStringLiteral("r-2"),
       withDue},
      {"dues paid later count as paid",
       {{"customerId", "c-1"}, {"totalPaid", "0"}, {"duePaid", "50"}},
       {},
       Tender::card,
       std::nullopt,
       std::vector<Tender>{Tender::card, Tender::bkash, Tender::nagad, Tender::rocket, Tender::bankTransfer,
                           Tender::other, Tender::due}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReturnDraft draft = draftOf(c.sale, c.registers);
    EXPECT_EQ(draft.tender(), c.tender);
    EXPECT_EQ(draft.drawer(), c.drawer);
    EXPECT_EQ(draft.tenderChoices(), c.choices);
    // Whatever the sale, a fresh draft restocks, has nothing picked and so refunds 0, and cannot
    // be sent.
    EXPECT_TRUE(draft.restock());
    EXPECT_EQ(draft.refundTotal(), Decimal(0));
    EXPECT_FALSE(draft.canSubmit());
  }
  EXPECT_EQ(ReturnDraft::tenderLabel(kWords, Tender::due), QStringLiteral("Take it off the customer's due"));
  EXPECT_EQ(ReturnDraft::tenderLabel(kWords, Tender::bankTransfer), QStringLiteral("Bank transfer"));
}

TEST(ReturnDraft, ThePaidAndDueParts) {
  // The expected amounts go through the same money formatter as the notes, so the test does not
  // depend on how the currency is written.
  const QString m200 = money(Decimal(200), u"BDT");
  const QString m300 = money(Decimal(300), u"BDT");
  const QString m500 = money(Decimal(500), u"BDT");
  // 5 units of 100.00 on a sale of which 200.00 was paid and not yet handed back.
  const Json partlyPaid{{"customerId", "c-1"},
                        {"grandTotal", "500.00"},
                        {"totalPaid", "250.00"},
                        {"totalRefunded", "50.00"},
                        {"items", Json::array({test::saleItemJson("i-1", "Shirt", "500.00", 5)})}};
  const Json unpaid{{"customerId", "c-1"},
                    {"totalPaid", "0"},
                    {"items", Json::array({test::saleItemJson("i-1", "Shirt", "500.00", 5)})}};
  struct Case {
    const char* name;
    Json sale;
    std::optional<Tender> tender;  // none: as it opened
    const char* paid;
    const char* due;
    std::optional<QString> note;
    // True only when cash really leaves a drawer. A card refund, or cash chosen when nothing was
    // paid, asks for no drawer.
    bool drawerChoice;
  };
  // The paid part is the smaller of the refund and what is still paid on the sale. With 250 paid
  // and 50 handed back that is 200, so a refund of 500 leaves 300 for the due. Choosing the due
  // skips the split and puts all 500 there. The last sale has no customer and is covered by its
  // payment, so no note appears.
  const Case cases[] = {
      {"cash beyond what was paid splits", partlyPaid, std::nullopt, "200", "300",
       QStringLiteral("Only %1 was paid on this sale. Give back %1; the other %2 comes off the customer's due.")
           .arg(m200, m300),
       true},
      {"a card refund splits the same way", partlyPaid, Tender::card, "200", "300",
       QStringLiteral("Only %1 was paid on this sale. Give back %1; the other %2 comes off the customer's due.")
           .arg(m200, m300),
       false},
      {"off the due: no split, nothing paid back", partlyPaid, Tender::due, "0", "500", std::nullopt, false},
      {"nothing paid, yet cash chosen", unpaid, Tender::cash, "0", "500",
       QStringLiteral("Nothing was paid on this sale, so all %1 comes off the customer's due.").arg(m500), false},
      {"within what was paid: no note",
       {{"items", Json::array({test::saleItemJson("i-1", "Shirt", "500.00", 5)})}},
       std::nullopt,
       "500",
       "0",
       std::nullopt,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReturnDraft draft = draftOf(c.sale);
    if (c.tender) draft.setTender(*c.tender);
    // Five steps pick all five units of the 500.00 line, which makes the refund 500 in every case.
    for (int i = 0; i < 5; ++i) draft.more(QStringLiteral("i-1"));
    EXPECT_EQ(draft.refundTotal().toString(), QStringLiteral("500"));
    EXPECT_EQ(draft.paidPart().toString(), QString::fromLatin1(c.paid));
    EXPECT_EQ(draft.duePart().toString(), QString::fromLatin1(c.due));
    EXPECT_EQ(draft.splitNote(kWords), c.note);
    EXPECT_EQ(draft.showsDrawerChoice(), c.drawerChoice);
    // The whole quantity is asked for, whatever the split.
    EXPECT_NE(bodyText(draft).find(R"("quantity":5)"), std::string::npos);
  }
}

TEST(ReturnDraft, TheBodyAndWhenItCanBeSent) {
  ReturnDraft draft = draftOf({{"customerId", "c-1"},
                               {"items", Json::array({test::saleItemJson("i-1", "Cap", "100.00", 3),
                                                      test::saleItemJson("i-2", "Free bag", "0.00", 1)})}});
  const QString a = QStringLiteral("i-1");
  // Nothing is picked yet, and a count cannot go below 0.
  EXPECT_FALSE(draft.canLess(a));
  draft.more(QStringLiteral("i-2"));
  draft.setReason(QStringLiteral("  broken  "));
  // A free line alone refunds nothing, so nothing can be sent.
  EXPECT_FALSE(draft.canSubmit());
  draft.less(QStringLiteral("i-2"));
  // Four steps on a line of three stop at 3; the extra one changes nothing.
  for (int i = 0; i < 4; ++i) draft.more(a);
  EXPECT_EQ(draft.picked(a), 3);
  EXPECT_FALSE(draft.canMore(a));
  draft.less(a);
  draft.less(a);
  // Two steps back leave one of three caps, and 100.00 / 3 is rounded to 33.33.
  EXPECT_EQ(draft.refundTotal().toStringFixed(2), QStringLiteral("33.33"));
  EXPECT_TRUE(draft.canSubmit());
  // The free bag was put back to 0 and is left out, the reason is trimmed, and the register goes
  // along because the tender is cash.
  EXPECT_EQ(bodyText(draft),
            R"({"lines":[{"orderItemId":"i-1","quantity":1}],"restock":true,"refundTender":"CASH","reason":"broken",)"
            R"("registerId":"r-2"})");

  // With cash the drawer goes along even when nothing of it is paid back in cash.
  ReturnDraft unpaid =
      draftOf({{"totalPaid", "0"}, {"items", Json::array({test::saleItemJson("i-1", "Cap", "9", 1)})}});
  unpaid.more(a);
  // Nothing was paid here either, but without a customer there is no due to take it from, so the
  // draft still opens on cash.
  ASSERT_EQ(unpaid.tender(), Tender::cash);
  EXPECT_EQ(unpaid.paidPart(), Decimal(0));
  EXPECT_NE(bodyText(unpaid).find(R"("registerId":"r-2")"), std::string::npos);

  draft.setTender(Tender::due);
  // From here the register must drop out of the body: neither the due nor bKash takes money from a
  // drawer.
  draft.setRestock(false);
  EXPECT_EQ(bodyText(draft),
            R"({"lines":[{"orderItemId":"i-1","quantity":1}],"restock":false,"refundTender":"DUE","reason":"broken"})");
  draft.setTender(Tender::bkash);
  EXPECT_EQ(bodyText(draft).find("registerId"), std::string::npos);

  // Cash paid back needs a drawer to come from.
  draft.setTender(Tender::cash);
  draft.setDrawer(std::nullopt);
  EXPECT_FALSE(draft.canSubmit());
  draft.setDrawer(QStringLiteral("r-3"));
  EXPECT_TRUE(draft.canSubmit());
  // A reason of blanks counts as none, so it blocks sending even with a drawer chosen.
  draft.setReason(QStringLiteral("   "));
  EXPECT_FALSE(draft.canSubmit());
  // A reason longer than the limit is cut to it, not refused.
  draft.setReason(QString(300, QLatin1Char('x')));
  EXPECT_EQ(draft.reason().size(), kReturnReasonLength);
}

TEST(ReturnDraft, SerialLinesCountTheChosenSerials) {
  // Three phones were sold and one has come back, so SN-2 is marked RETURNED and only SN-1 and
  // SN-3 can still be chosen.
  ReturnDraft draft =
      draftOf({{"items", Json::array({test::saleItemJson(
                             "i-1", "Phone", "60000.00", 3, 1,
                             Json::array({test::serialJson("SN-1", "SOLD"), test::serialJson("SN-2", "RETURNED"),
                                          test::serialJson("SN-3", "SOLD")}))})}});
  const QString a = QStringLiteral("i-1");
  EXPECT_EQ(draft.soldSerialsOf(a), (QStringList{QStringLiteral("SN-1"), QStringLiteral("SN-3")}));
  draft.setReason(QStringLiteral("faulty"));
  // On a line with serials the count follows the chosen serials: a toggle adds one, and the same
  // toggle again takes it off.
  draft.toggleSerial(a, QStringLiteral("SN-3"));
  EXPECT_EQ(draft.picked(a), 1);
  // The price of one phone is the line's 60000.00 over all three sold, not over the two still out,
  // which would give 30000.00.
  EXPECT_EQ(draft.refundTotal().toStringFixed(2), QStringLiteral("20000.00"));
  EXPECT_NE(bodyText(draft).find(R"({"orderItemId":"i-1","quantity":1,"serials":["SN-3"]})"), std::string::npos);
  draft.toggleSerial(a, QStringLiteral("SN-1"));
  EXPECT_EQ(draft.picked(a), 2);
  draft.toggleSerial(a, QStringLiteral("SN-3"));
  draft.toggleSerial(a, QStringLiteral("SN-1"));
  // The last chip off: back to 0, and the line is not sent at all.
  EXPECT_EQ(draft.picked(a), 0);
  EXPECT_EQ(bodyText(draft).find("i-1"), std::string::npos);
  EXPECT_FALSE(draft.canSubmit());
}

TEST(ReturnDraft, TheNoticeAfterAReturn) {
  // refunded stays "0" in every case, so the amounts in the notice can only come from paidBack and
  // offDue.
  const auto result = [](const char* paidBack, const char* offDue) {
    return api::ReturnResultDto::fromJson(
        Json{{"refunded", "0"}, {"fully", false}, {"paidBack", paidBack}, {"offDue", offDue}});
  };
  const auto m = [](int v) { return money(Decimal(v), u"BDT"); };
  struct Case {
    const char* name;
    const char* paidBack;
    const char* offDue;
    QString want;
  };
  // The give-back part appears only when something is paid back, and the due part is left out only
  // when money is paid back and nothing comes off the due. With both at 0 the notice still says
  // that 0 was taken off, and text that is not a number is treated the same way.
  const Case cases[] = {
      {"nothing back, nothing off", "0.00", "0.00", QStringLiteral("%1 taken off the customer's due.").arg(m(0))},
      {"all off the due", "0", "300.00", QStringLiteral("%1 taken off the customer's due.").arg(m(300))},
      {"split", "200.00", "300.00",
       QStringLiteral("Give back %1; %2 taken off the customer's due.").arg(m(200), m(300))},
      {"all handed back", "500.00", "0.00", QStringLiteral("Give back %1.").arg(m(500))},
      {"unreadable counts as 0", "n/a", "x", QStringLiteral("%1 taken off the customer's due.").arg(m(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(returnDoneText(kWords, result(c.paidBack, c.offDue), QStringLiteral("BDT")), c.want);
  }
}

}  // namespace
}  // namespace ivrelt
