// The return sheet opened from a sale's detail, against a write route of the fake service that
// commits each idempotency key once: while an attempt's outcome is unknown the sheet stays frozen
// and a retry sends the same bytes under the same key, so one return is recorded; a refusal frees
// it for a new key; a reused key reads as already recorded; the sale reloads after it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <set>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "features/sales/ui/return_sheet.h"
#include "features/sales/ui/sale_screen.h"
#include "sales_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeFault;
using test::FakeIdempotentWrites;
using test::FakeRequest;
using test::spinUntil;

constexpr char kReturnedSalePath[] = "/api/v1/app/pos/sales/o-1";
constexpr char kReturnPath[] = "/api/v1/app/pos/sales/o-1/returns";

class ReturnSheetTest : public ::testing::Test {
 protected:
  ReturnSheetTest()
      : writes_([](const FakeIdempotentWrites::Commit&, size_t) {
          return Json{{"refunded", "333.33"}, {"fully", false}, {"paidBack", "333.33"}, {"offDue", "0.00"}};
        }) {
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1366, 800);
  }

  void start() {
    rig.service.on("GET", kReturnedSalePath, FakeAnswer::json(test::saleJson()));
    rig.service.on("POST", kReturnPath, writes_.handler());
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::counterContext(
                                   {QStringLiteral("pos.refund")}, {test::counterRegister("r-1", "Front", true)}))});
    screen_ = new SaleScreen(*rig.container, QStringLiteral("o-1"), {}, &window_);
    screen_->resize(window_.size());
    window_.show();
    ASSERT_TRUE(spinUntil([&] { return screen_->actions().has_value(); }));
  }

  ReturnSheet* openSheet() {
    screen_->returnButton()->click();
    ReturnSheet* sheet = screen_->openSheet();
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }

  // Picks one of i-1 and types a reason.
  static void fill(ReturnSheet* sheet, const QString& reason) {
    sheet->moreButton(QStringLiteral("i-1"))->click();
    sheet->reasonField()->setText(reason);
  }

  // Presses the button and waits for the answer.
  static void press(QPointer<ReturnSheet> sheet) {
    ASSERT_TRUE(sheet->submitButton()->isEnabled());
    sheet->submitButton()->click();
    spinUntil([&] { return !sheet || !sheet->isVisible() || !sheet->submitButton()->busy(); });
  }

  std::vector<FakeRequest> posts() const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == "POST" && r.path == kReturnPath) out.push_back(r);
    return out;
  }

  test::SessionRig rig;
  FakeIdempotentWrites writes_;
  QWidget window_;
  SaleScreen* screen_ = nullptr;
};

// A lost answer (a 502, then a 2xx that is not a return's result) keeps the sheet open and frozen
// with what was picked and typed; the retry sends the same bytes under the same key and one
// return is recorded.
TEST_F(ReturnSheetTest, ALostAnswerKeepsTheSheetFrozenAndTheRetrySendsTheSameBytesUnderTheSameKey) {
  std::atomic<int> seen{0};
  const test::StopAtScopeEnd stop(rig.service);
  writes_.setFaults([&](const FakeRequest&) { return ++seen == 1 ? FakeFault::status502 : FakeFault::none; });
  start();
  rig.service.on("POST", kReturnPath, [inner = writes_.handler(), &seen](const FakeRequest& request) {
    FakeAnswer answer = inner(request);
    if (seen == 2) return FakeAnswer::text("<html>proxy</html>", 200, "text/html");
    return answer;
  });
  QPointer<ReturnSheet> sheet = openSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  fill(sheet, QStringLiteral("Wrong size"));
  // A walk-in paid in full, with one open shift: cash from its drawer.
  EXPECT_EQ(sheet->tenderBox()->currentText(), QStringLiteral("Cash"));
  EXPECT_EQ(sheet->drawerBox()->currentText(), QStringLiteral("Front"));

  for (const char* lost : {"502", "unreadable 200"}) {
    SCOPED_TRACE(lost);
    press(sheet);
    ASSERT_TRUE(sheet && sheet->isVisible()) << posts().size() << " sent, " << writes_.commits().size() << " committed";
    EXPECT_TRUE(sheet->frozen());
    EXPECT_FALSE(sheet->problemText().isEmpty());
    EXPECT_EQ(sheet->submitButton()->label(), QStringLiteral("Try again"));
    // Nothing the cashier chose is lost, and none of it changes what goes again.
    EXPECT_EQ(sheet->draft().picked(QStringLiteral("i-1")), 1);
    EXPECT_EQ(sheet->reasonField()->text(), QStringLiteral("Wrong size"));
    EXPECT_TRUE(sheet->reasonField()->isReadOnly());
    EXPECT_FALSE(sheet->moreButton(QStringLiteral("i-1"))->isEnabled());
    EXPECT_FALSE(sheet->tenderBox()->isEnabled());
  }
  EXPECT_EQ(writes_.commits().size(), 1u);

  press(sheet);
  ASSERT_TRUE(spinUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
  const std::vector<FakeRequest> sent = posts();
  ASSERT_EQ(sent.size(), 3u);
  for (const FakeRequest& r : sent) {
    EXPECT_EQ(r.body, sent[0].body);
    EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
  }
  ASSERT_EQ(writes_.commits().size(), 1u);
  EXPECT_EQ(writes_.commits()[0].body.dump(),
            R"({"lines":[{"orderItemId":"i-1","quantity":1}],"restock":true,"refundTender":"CASH",)"
            R"("reason":"Wrong size","registerId":"r-1"})");
  // The sale comes back from the service after its return.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kReturnedSalePath) == 2u; }));
  SnackBar* bar = SnackBar::current(screen_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->content().message, QStringLiteral("Give back %1.").arg(money(QStringLiteral("333.33"), u"BDT")));

  // A second opening is a new write under a new key.
  ASSERT_TRUE(spinUntil([&] { return screen_->openSheet() == nullptr; }));
  QPointer<ReturnSheet> again = openSheet();
  ASSERT_TRUE(again);
  fill(again, QStringLiteral("Stained"));
  press(again);
  ASSERT_TRUE(spinUntil([&] { return writes_.commits().size() == 2u; }));
  EXPECT_EQ(std::set<std::string>({writes_.commits()[0].key, writes_.commits()[1].key}).size(), 2u);
}

TEST_F(ReturnSheetTest, ARefusalFreesTheSheetForANewKeyAndAReusedKeyReadsAsAlreadyRecorded) {
  {
    SCOPED_TRACE("a refusal with a reason, then a changed reason");
    start();
    rig.service.onSequence(
        "POST", kReturnPath,
        {FakeAnswer::json(Json{{"message", "The drawer is short"}}, 422),
         FakeAnswer::json(Json{{"refunded", "333.33"}, {"fully", false}, {"paidBack", "333.33"}, {"offDue", "0.00"}})});
    QPointer<ReturnSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    fill(sheet, QStringLiteral("Wrong size"));
    press(sheet);
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_FALSE(sheet->frozen());
    EXPECT_EQ(sheet->problemText(), QStringLiteral("The drawer is short"));
    EXPECT_FALSE(sheet->reasonField()->isReadOnly());
    EXPECT_TRUE(sheet->moreButton(QStringLiteral("i-1"))->isEnabled());
    sheet->reasonField()->setText(QStringLiteral("Stained"));
    press(sheet);
    ASSERT_TRUE(spinUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    const std::vector<FakeRequest> sent = posts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_NE(sent[1].body.find("Stained"), std::string::npos);
  }
  {
    SCOPED_TRACE("a reused key");
    rig.service.on("POST", kReturnPath,
                   FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                         {"message", "This idempotency key was used with another request."}},
                                    422));
    ASSERT_TRUE(spinUntil([&] { return screen_->openSheet() == nullptr; }));
    const size_t reads = rig.requestsTo(kReturnedSalePath);
    QPointer<ReturnSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    fill(sheet, QStringLiteral("Wrong size"));
    press(sheet);
    ASSERT_TRUE(spinUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    SnackBar* bar = SnackBar::current(screen_);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->content().message, QStringLiteral("This return was already recorded."));
    // The sale, with the return it already has, is read again.
    EXPECT_TRUE(spinUntil([&] { return rig.requestsTo(kReturnedSalePath) > reads; }));
  }
}

}  // namespace
}  // namespace ivrelt
