// The return sheet opened from a sale's detail, against a write route of the fake service that
// commits each idempotency key once: every attempt of one opening carries the same key, so
// failures and retries record one return; the sale reloads after it; a new opening is a new key.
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

  std::vector<std::string> keysSent() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kReturnPath) out.push_back(r.header("idempotency-key").value_or("none"));
    }
    return out;
  }

  test::SessionRig rig;
  FakeIdempotentWrites writes_;
  QWidget window_;
  SaleScreen* screen_ = nullptr;
};

TEST_F(ReturnSheetTest, EveryAttemptOfOneOpeningCarriesItsKeyAndRecordsOneReturn) {
  std::atomic<int> seen{0};
  writes_.setFaults([&](const FakeRequest&) {
    const int n = ++seen;
    if (n == 1) return FakeFault::status500;
    if (n == 2) return FakeFault::status502;
    return FakeFault::none;
  });
  start();
  QPointer<ReturnSheet> sheet = openSheet();
  ASSERT_TRUE(sheet);
  const QString key = sheet->draft().key();
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  sheet->moreButton(QStringLiteral("i-1"))->click();
  sheet->reasonField()->setText(QStringLiteral("Wrong size"));
  ASSERT_TRUE(sheet->submitButton()->isEnabled());
  // A walk-in paid in full, with one open shift: cash from its drawer.
  EXPECT_EQ(sheet->tenderBox()->currentText(), QStringLiteral("Cash"));
  EXPECT_EQ(sheet->drawerBox()->currentText(), QStringLiteral("Front"));

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    sheet->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !sheet || (sheet->problem().has_value() && !sheet->submitButton()->busy()); }));
    ASSERT_TRUE(sheet) << keysSent().size() << " sent, " << writes_.commits().size() << " committed";
    // Nothing the cashier chose is lost.
    EXPECT_EQ(sheet->draft().picked(QStringLiteral("i-1")), 1);
    EXPECT_EQ(sheet->reasonField()->text(), QStringLiteral("Wrong size"));
    EXPECT_TRUE(sheet->isVisible());
  }
  EXPECT_TRUE(writes_.commits().empty());

  sheet->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
  EXPECT_EQ(keysSent(), std::vector<std::string>(3, key.toStdString()));
  ASSERT_EQ(writes_.commits().size(), 1u);
  EXPECT_EQ(writes_.commits()[0].body.dump(),
            R"({"lines":[{"orderItemId":"i-1","quantity":1}],"restock":true,"refundTender":"CASH",)"
            R"("reason":"Wrong size","registerId":"r-1"})");
  // The sale comes back from the service after its return.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo(kReturnedSalePath) == 2u; }));
  SnackBar* bar = SnackBar::current(screen_);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->content().message, QStringLiteral("Give back %1.").arg(money(QStringLiteral("333.33"), u"BDT")));

  // A second opening is a new form with a new key.
  ASSERT_TRUE(spinUntil([&] { return screen_->openSheet() == nullptr; }));
  QPointer<ReturnSheet> again = openSheet();
  ASSERT_TRUE(again);
  EXPECT_NE(again->draft().key(), key);
  again->moreButton(QStringLiteral("i-1"))->click();
  again->reasonField()->setText(QStringLiteral("Stained"));
  again->submitButton()->click();
  ASSERT_TRUE(spinUntil([&] { return writes_.commits().size() == 2u; }));
  EXPECT_EQ(std::set<std::string>({writes_.commits()[0].key, writes_.commits()[1].key}).size(), 2u);
}

}  // namespace
}  // namespace ivrelt
