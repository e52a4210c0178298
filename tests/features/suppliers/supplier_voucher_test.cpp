// The payment voucher: which payments print together, its number, its sheet on one or more A4
// pages with nothing cut, and printing it from the supplier page through the print service.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>

#include "core/ui/page_states.h"
#include "fake_printing.h"
#include "features/printing/public/document/render.h"
#include "features/printing/public/voucher/voucher_sheet.h"
#include "features/suppliers/model/supplier_voucher.h"
#include "features/suppliers/ui/supplier_screen.h"
#include "pdf_read_back.h"
#include "suppliers_rig.h"
#include "support/coro.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

const PosStrings kVoucherEnglish(QStringLiteral("en"));

// The fields in `extra` are written after the defaults, so a test can replace one, such as the
// method or the person, or add one that is absent here, such as a note.
Json voucherPaymentJson(const std::string& id, const std::string& at, Json extra = Json::object()) {
  Json p{{"id", id},
         {"amount", "500.00"},
         {"method", "CASH"},
         {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
         {"createdAt", at}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
  return p;
}

std::vector<api::SupplierPaymentDto> voucherPayments(const Json& list) {
  std::vector<api::SupplierPaymentDto> out;
  for (const Json& p : list) out.push_back(api::SupplierPaymentDto::fromJson(p));
  return out;
}

// Keeps the order of the lines, so comparing the ids checks how the lines are sorted as well as
// which payments were picked.
QStringList voucherIds(const std::vector<api::SupplierPaymentDto>& lines) {
  QStringList ids;
  for (const api::SupplierPaymentDto& p : lines) ids << p.id;
  return ids;
}

// The list goes in newest first and the expected ids are oldest first, so voucherRows has to order
// the lines as well as pick them.
TEST(SupplierVoucherTest, PaymentsWithinTwoSecondsOfTheChosenOneBySamePersonAndMethodPrintTogether) {
  // In the service's order, newest first; 2,001 ms and another person or method stay out.
  const Json list = Json::array({
      voucherPaymentJson("late", "2026-12-11T04:00:02.001Z"),
      voucherPaymentJson("edge", "2026-12-11T04:00:02.000Z"),
      voucherPaymentJson("mid", "2026-12-11T04:00:01.500Z"),
      voucherPaymentJson("other-person", "2026-12-11T04:00:01.000Z",
                         Json{{"by", Json{{"id", "u2"}, {"name", "Karim"}}}}),
      voucherPaymentJson("other-method", "2026-12-11T04:00:00.500Z", Json{{"method", "BKASH"}}),
      voucherPaymentJson("anchor", "2026-12-11T04:00:00.000Z"),
      voucherPaymentJson("before", "2026-12-11T03:59:58.000Z"),
  });
  const std::vector<api::SupplierPaymentDto> payments = voucherPayments(list);
  struct Case {
    const char* name;
    const char* chosen;
    QStringList want;
  };
  // From the anchor, `before` lies exactly 2,000 ms earlier and `edge` exactly 2,000 ms later, and
  // both are in. From `mid`, at 1,500 ms, `late` is only 501 ms away and joins, though it is out
  // for the anchor, while `before` is now 3,500 ms away and drops out.
  const Case cases[] = {
      {"from the first: 0, 1,500 and 2,000 ms in, 2,001 ms out", "anchor", {"before", "anchor", "mid", "edge"}},
      {"the window is measured from the chosen one, not between neighbours", "mid", {"anchor", "mid", "edge", "late"}},
      {"a payment of another method has its own voucher", "other-method", {"other-method"}},
      {"an id not in the list prints nothing", "gone", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(voucherIds(voucherRows(payments, QString::fromLatin1(c.chosen))), c.want);
  }
  // The voucher of a group is numbered after its earliest line, from whichever member it prints.
  const Json group = Json::array({voucherPaymentJson("p-3", "2026-12-11T04:00:01.000Z"),
                                  voucherPaymentJson("p-2", "2026-12-11T04:00:00.500Z"),
                                  voucherPaymentJson("p-1", "2026-12-11T04:00:00.000Z")});
  // The three lie within 1,000 ms, so choosing the first or the second finds the same lines and
  // p-1 leads both times. A number taken from the chosen payment instead would end in P2 for the
  // second call.
  const std::vector<api::SupplierPaymentDto> members = voucherPayments(group);
  const std::vector<api::SupplierPaymentDto> fromFirst = voucherRows(members, QStringLiteral("p-1"));
  const std::vector<api::SupplierPaymentDto> fromSecond = voucherRows(members, QStringLiteral("p-2"));
  EXPECT_EQ(voucherIds(fromFirst), voucherIds(fromSecond));
  EXPECT_EQ(voucherNumber(fromFirst.front()), voucherNumber(fromSecond.front()));
}

// For ab12-34cd-56ef the dashes go first, giving ab1234cd56ef, and then the last eight characters
// are kept and upper-cased to 34CD56EF. Cutting first would take 4cd-56ef and leave only seven
// characters once its dash was gone.
TEST(SupplierVoucherTest, TheNumberCarriesTheUtcDateAndTheIdsLastEightCharacters) {
  struct Case {
    const char* name;
    const char* at;
    const char* id;
    const char* want;
  };
  const Case cases[] = {
      // 02:15 on 6 March on the shop's clock is 20:15 UTC on 5 March.
      {"the UTC date, not the shop's", "2026-03-06T02:15:00+06:00", "ab12-34cd-56ef", "PV-20260305-34CD56EF"},
      {"a long id keeps its last eight without dashes, upper-cased", "2026-03-05T20:15:00.000Z",
       "9f1c2a7e-0b3d-4c55-8e21-7701aa34cd56", "PV-20260305-AA34CD56"},
      {"a short id is kept whole", "2026-03-05T20:15:00.000Z", "p-7a", "PV-20260305-P7A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::SupplierPaymentDto p = api::SupplierPaymentDto::fromJson(voucherPaymentJson(c.id, c.at));
    EXPECT_EQ(voucherNumber(p), QString::fromLatin1(c.want));
  }
}

// Every text drawn on each page, and whether any is cut by the page's bottom margin.
struct DrawnPages {
  std::vector<QStringList> texts;
  bool cut = false;
};

DrawnPages drawnPages(const doc::Elements& pages) {
  // The captures are the vertical position, the height and the text itself. The part before the
  // text stops at the first colon, so a text with a colon of its own, such as "In words: ...", is
  // captured whole. Runs that don't fit the pattern are not texts and are skipped below.
  static const QRegularExpression kRun(QStringLiteral(R"(^text [\d.]+,([\d.]+) ([\d.]+)[^:]*: (.*)$)"));
  DrawnPages out;
  for (const doc::ElementPtr& page : pages) {
    QStringList texts;
    for (const QString& run : doc::drawnRuns(*page, voucher::kSheetWidth)) {
      const QRegularExpressionMatch m = kRun.match(run);
      if (!m.hasMatch()) continue;
      texts << m.captured(3);
      if (m.captured(1).toDouble() + m.captured(2).toDouble() > voucher::kSheetHeight - 40) out.cut = true;
    }
    out.texts.push_back(texts);
  }
  return out;
}

// The figures agree with each other: 5000.00 bought less 3800.00 paid leaves the balance of
// 1200.00. They are not worked out from `payments`, and `extra` replaces or adds fields.
api::SupplierDetailDto voucherSupplier(Json payments, Json extra = Json::object()) {
  Json d = test::supplierJson("sup-1", "Rahim Traders",
                              Json{{"balance", "1200.00"},
                                   {"purchaseOrders", Json::array()},
                                   {"openOrders", Json::array()},
                                   {"payments", std::move(payments)},
                                   {"purchasedTotal", "5000.00"},
                                   {"paidTotal", "3800.00"},
                                   {"returnedTotal", "0.00"},
                                   {"returns", Json::array()},
                                   {"refunds", Json::array()},
                                   {"oldDues", Json::array()},
                                   {"oldDueTotal", "0.00"}});
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return api::SupplierDetailDto::fromJson(d);
}

// `count` payments 10 ms apart by one person in cash, every other against an order.
Json voucherGroup(int count) {
  // Built oldest first, so pay-0 is the earliest line and gives the voucher its number.
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    Json extra{{"amount", "100.25"}};
    // Even indexes get an order, starting with PO-1000 and PO-1002, and odd ones have none, so
    // forty payments give twenty lines of each kind.
    if (i % 2 == 0) extra["purchaseOrderNumber"] = "PO-" + std::to_string(1000 + i);
    // The first two share one note and the third holds only blanks, so the sheet has a repeated
    // note to merge and an empty one to drop.
    if (i < 3) extra["note"] = i == 2 ? "   " : "Paid at the warehouse";
    char at[40];
    // The index sets the milliseconds, so the fortieth payment falls at .390, well inside the
    // two-second window. Three digits are enough for up to 100 payments; the next one would need
    // 1,000.
    std::snprintf(at, sizeof at, "2026-12-11T04:00:00.%03dZ", i * 10);
    list.push_back(voucherPaymentJson("pay-" + std::to_string(i), at, extra));
  }
  return list;
}

TEST(SupplierVoucherTest, TheSheetFlowsOntoASecondPageAndTheTotalWordsNotesAndSignaturesFollowTheLastLine) {
  for (const int count : {1, 40}) {
    SCOPED_TRACE(count);
    const api::SupplierDetailDto supplier = voucherSupplier(voucherGroup(count));
    const std::vector<api::SupplierPaymentDto> lines = voucherRows(supplier.payments, QStringLiteral("pay-0"));
    ASSERT_EQ(lines.size(), std::size_t(count));
    const voucher::VoucherSheet sheet = voucherSheet(supplier, lines, QStringLiteral("Rongdhonu Fashion"), std::nullopt,
                                                     QStringLiteral("BDT"), kVoucherEnglish);
    const DrawnPages drawn = drawnPages(voucher::voucherPages(sheet, kVoucherEnglish));
    ASSERT_EQ(drawn.texts.size(), count == 1 ? 1u : 2u);
    EXPECT_FALSE(drawn.cut) << "nothing stands in the bottom margin";
    const QStringList& last = drawn.texts.back();
    // Forty times 100.25 is 4,010.00, a whole amount, so its words leave the paisa out, while the
    // single line of 100.25 has to name them.
    EXPECT_TRUE(last.contains(QString::fromUtf8("\u09f3") +
                              (count == 1 ? QStringLiteral("100.25") : QStringLiteral("4,010.00"))));
    EXPECT_TRUE(last.contains(count == 1 ? QStringLiteral("In words: One Hundred Taka and Twenty Five Paisa Only")
                                         : QStringLiteral("In words: Four Thousand Ten Taka Only")))
        << last.join(u'|').toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Paid by, for Rongdhonu Fashion")));
    EXPECT_TRUE(last.contains(QStringLiteral("Received by, for Rahim Traders")));
    // The filter finds each text that contains the prefix, so a second copy or a blank note would
    // lengthen the list and fail here.
    EXPECT_EQ(last.filter(QStringLiteral("Note: ")), QStringList{QStringLiteral("Note: Paid at the warehouse")})
        << "one note once; blanks print nothing";
    int shownLines = 0;
    for (const QStringList& page : drawn.texts) {
      EXPECT_TRUE(page.contains(sheet.number)) << "every page names its voucher";
      // Order lines are found by part of their text because the PO number differs; lines on
      // account are counted by the exact text. Adding up over the pages catches a line lost or
      // printed twice at the page break.
      shownLines += int(page.filter(QStringLiteral("Purchase order PO-")).size() +
                        page.count(QStringLiteral("On account (no order)")));
    }
    EXPECT_EQ(shownLines, count) << "every line printed once";
    if (count == 40) {
      EXPECT_FALSE(drawn.texts.front().contains(QStringLiteral("Total paid")));
      EXPECT_TRUE(drawn.texts.front().contains(QStringLiteral("Paid to").toUpper()));
    }
  }
}

// One payment is printed twice: in English with the supplier's phone and address and the shop's
// phone, and in Bangla with none of the three.
TEST(SupplierVoucherTest, TheSheetNamesTheMethodAndPrintsOnlyTheContactsPresentWithTheWordsInEnglish) {
  const Json list = Json::array(
      {voucherPaymentJson("pay-1", "2026-12-11T04:00:00.000Z", Json{{"method", "BANK"}, {"amount", "1200.50"}})});
  const PosStrings bangla(QStringLiteral("bn"));
  const api::SupplierDetailDto bare = voucherSupplier(list);
  const api::SupplierDetailDto full =
      voucherSupplier(list, Json{{"phone", "01711000000"}, {"address", "12 Station Road"}});
  const voucher::VoucherSheet english =
      voucherSheet(full, voucherRows(full.payments, QStringLiteral("pay-1")), QStringLiteral("Rongdhonu"),
                   QStringLiteral("01811-000111"), QStringLiteral("BDT"), kVoucherEnglish);
  EXPECT_EQ(english.method, QStringLiteral("Bank transfer"));
  const QStringList shown = drawnPages(voucher::voucherPages(english, kVoucherEnglish)).texts.front();
  for (const char* want :
       {"01711000000", "12 Station Road", "01811-000111", "Recorded by Owner", "On account (no order)"})
    EXPECT_TRUE(shown.contains(QString::fromLatin1(want))) << want;
  const voucher::VoucherSheet inBangla =
      voucherSheet(bare, voucherRows(bare.payments, QStringLiteral("pay-1")), QStringLiteral("Rongdhonu"), std::nullopt,
                   QStringLiteral("BDT"), bangla);
  EXPECT_EQ(inBangla.words, QStringLiteral("One Thousand Two Hundred Taka and Fifty Paisa Only"));
  const QStringList bareShown = drawnPages(voucher::voucherPages(inBangla, bangla)).texts.front();
  EXPECT_FALSE(bareShown.contains(QStringLiteral("01711000000")));
  EXPECT_FALSE(bareShown.contains(QStringLiteral("01811-000111")));
  // Shows that the page was really drawn, so the contacts missing above are not just the result of
  // an empty page.
  EXPECT_TRUE(bareShown.contains(QStringLiteral("Rahim Traders")));
}

struct VoucherPrintRig {
  VoucherPrintRig() {
    // The plain pointer is taken before the move. The service collection then owns the fake, and
    // the tests use the pointer to set its answer and read its jobs.
    auto fake = std::make_unique<test::FakePrinting>();
    printing = fake.get();
    rig.services.add(std::move(fake));
  }
  // The supplier's answer is registered before the screen is built, because the screen loads from
  // it and the wait below ends only once content is shown. The window is the screen's parent and
  // deletes it.
  SupplierScreen* open(const Json& payments) {
    Json d = voucherSupplier(Json::array()).toJson();
    d["payments"] = payments;
    rig.rig.service.on("GET", "/api/v1/app/pos/suppliers/sup-1", FakeAnswer::json(d));
    ProviderContainer& c = rig.start();
    auto* screen = new SupplierScreen(c, QStringLiteral("sup-1"), {.feedback = &feedback}, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    return screen;
  }
  // Read permission alone, which shows that printing a voucher needs no right to manage purchases.
  test::SuppliersRig rig{{"shop.read"}};
  test::FakePrinting* printing = nullptr;
  test::RecordingFeedback feedback;
};

TEST(SupplierVoucherTest, APaymentsPrintButtonPrintsItsVoucherThroughTheDialogAndOnlyAPrintToasts) {
  struct Case {
    const char* name;
    int lines;
    bool accept;
    int pages;
  };
  const Case cases[] = {
      {"one line on one page", 1, true, 1},
      {"forty lines on two pages", 40, true, 2},
      {"a cancelled dialog says nothing", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoucherPrintRig print;
    print.printing->dialogAnswer = c.accept;
    SupplierScreen* screen = print.open(voucherGroup(c.lines));
    ASSERT_EQ(screen->paymentRows()->rowCount(), c.lines);
    EXPECT_EQ(screen->paymentRows()->rowAt(0).cells[5].tip, QStringLiteral("Print voucher")) << "for a viewer too";
    bool done = false;
    // A coroutine lambda reads its captures through the closure object, so `press` is a named
    // variable that outlives the wait instead of a temporary called in place.
    auto press = [&]() -> QCoro::Task<> {
      co_await screen->printVoucher(QStringLiteral("pay-0"));
      done = true;
    };
    QCoro::Task<> task = press();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // The fake records a job even when the dialog is cancelled, so there is one job in each case
    // and only the toast tells the two outcomes apart.
    ASSERT_EQ(print.printing->jobs.size(), 1u);
    const test::FakePrinting::Job& job = print.printing->jobs.front();
    EXPECT_TRUE(job.dialog);
    // The job is named after the voucher number: the payment's UTC day, then pay-0 without its
    // dash and in capitals.
    EXPECT_EQ(job.jobName, QStringLiteral("PV-20261211-PAY0"));
    if (c.accept) {
      test::ReadPdf pdf(job.pdf);
      EXPECT_EQ(pdf.pages(), c.pages);
      EXPECT_EQ(print.feedback.toasts.size(), 1u);
    } else {
      EXPECT_TRUE(print.feedback.toasts.empty());
    }
  }
}

}  // namespace
}  // namespace ivrelt
