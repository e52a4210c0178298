// The pay panel's wiring against the real till and real HTTP to the fake service: the focused,
// selected cash row, one request for two presses of Enter, and answers that come after the
// panel was closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

#include "core/ui/busy_button.h"
#include "features/till/ui/pay_panel.h"
#include "l10n/strings.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;
using ivrelt::PosStringsScope;

namespace {

constexpr char kQuotePath[] = "/api/v1/app/pos/quote";

Json quoteJson(const std::string& total) {
  return Json{{"subtotal", total},
              {"discountTotal", "0.00"},
              {"taxTotal", "0.00"},
              {"taxInclusive", true},
              {"grandTotal", total}};
}

Json saleJson() {
  return Json{{"orderId", "o-1"},         {"orderNumber", "S-0001"}, {"grandTotal", "1250.00"},
              {"paid", "1250.00"},        {"change", "0"},           {"due", "0"},
              {"customerDueBalance", "0"}};
}

// An answer held back until the test lets it go (bounded, so a failed test still ends).
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> waiting{0};
  void wait() {
    ++waiting;
    for (int i = 0; i < 500 && !open; ++i) std::this_thread::sleep_for(10ms);
  }
};

int panelWidgetPostsTo(const FakeService& service, const std::string& path) {
  int n = 0;
  for (const auto& r : service.requests()) n += r.method == "POST" && r.path == path ? 1 : 0;
  return n;
}

class PayPanelWidgetTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  std::unique_ptr<QWidget> window;
  PayPanel* panel = nullptr;
  PosContext shop;
  int paid = 0;

  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("panel.sqlite")));
    // A copy of our own: the rig's holder gives its context away on the first read.
    shop = contextFor(QStringLiteral("shop-a"));
    ASSERT_TRUE(world->open(shop));
    ASSERT_TRUE(spinUntil([&] { return !world->till().syncRunning(); }));
    world->till().setRegister(QStringLiteral("reg-1"));
    world->till().add(itemOf(QStringLiteral("v1"), QStringLiteral("1250")));
    world->till().goPay();
  }
  void TearDown() override {
    window.reset();
    world.reset();
  }

  // `afterQuote`: shown only once its quote is in, as the till's first panel shows turns after
  // it was made.
  void openPanel(bool afterQuote = false) {
    window = std::make_unique<QWidget>();
    new PosStringsScope(window.get(), PosStrings(QStringLiteral("en")));
    auto* layout = new QVBoxLayout(window.get());
    panel = new PayPanel(
        *world->container, shop, QStringLiteral("reg-1"), [this](const DoneInfo&, bool) { ++paid; }, window.get());
    layout->addWidget(panel);
    if (afterQuote) {
      ASSERT_TRUE(spinUntil([&] { return panel->state().quote.has_value(); }));
      drainEvents();
    }
    window->resize(460, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == window.get(); }));
  }
};

TEST_F(PayPanelWidgetTest, PrefilledCashRowHasFocusAndItsTextSelected) {
  service.on("POST", kQuotePath, FakeAnswer::json(quoteJson("1250.00")));
  QLineEdit* field = nullptr;
  for (const bool afterQuote : {true, false}) {
    SCOPED_TRACE(afterQuote ? "shown once its quote is in" : "shown as it is made");
    openPanel(afterQuote);
    ASSERT_TRUE(spinUntil([&] { return panel->state().quote.has_value(); }));
    ASSERT_TRUE(spinUntil([&] {
      field = panel->amountField(1);
      return field && field->hasFocus();
    }));
    EXPECT_EQ(field->text(), QStringLiteral("1250"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("1250"));
  }
  EXPECT_TRUE(panel->payButton()->isEnabled());
  // Typing replaces the selection: the pre-filled amount is overwritten at once.
  QTest::keyClicks(field, QStringLiteral("2000"));
  EXPECT_EQ(panel->state().rows[0].amount, QStringLiteral("2000"));
  // Each keystroke renders the panel again; the amount being typed keeps the focus.
  EXPECT_TRUE(field->hasFocus()) << "focus went to "
                                 << (QApplication::focusWidget()
                                         ? QApplication::focusWidget()->objectName().toStdString()
                                         : "nothing");
  // A picked tender takes the focus; a click on another row's field makes that row active.
  for (QPushButton* tile : panel->findChildren<QPushButton*>())
    if (tile->property("tender").toString() == QStringLiteral("CARD")) tile->click();
  EXPECT_EQ(panel->state().activeRow, 2);
  ASSERT_TRUE(spinUntil([&] { return panel->amountField(2) && panel->amountField(2)->hasFocus(); }));
  EXPECT_EQ(panel->state().activeRow, 2) << "the panel's own focusing changes no row";
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_EQ(panel->state().activeRow, 1);
  // Escape from the field goes back to the bill when nothing is being sent.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(world->state().panel, TillPanel::bill);
}

TEST_F(PayPanelWidgetTest, EnterTwicePostsOnce) {
  auto gate = std::make_shared<Gate>();
  service.on("POST", kQuotePath, FakeAnswer::json(quoteJson("1250.00")));
  service.on("POST", kSalesPath, [gate](const FakeRequest&) {
    gate->wait();
    return FakeAnswer::json(saleJson(), 201);
  });
  openPanel();
  QLineEdit* field = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    field = panel->amountField(1);
    return field && field->hasFocus();
  }));
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Enter);
  ASSERT_TRUE(spinUntil([&] { return gate->waiting > 0; }));
  EXPECT_TRUE(panel->state().busy);
  // Escape is ignored while the sale is on its way.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(world->state().panel, TillPanel::pay);
  gate->open = true;
  ASSERT_TRUE(spinUntil([&] { return paid == 1; }));
  for (int i = 0; i < 5; ++i) drainEvents();
  EXPECT_EQ(panelWidgetPostsTo(service, kSalesPath), 1);
  EXPECT_EQ(paid, 1);
}

// A bill other than the one priced is said on the panel, and cannot be paid from it.
TEST_F(PayPanelWidgetTest, ABillChangedAfterItWasPricedIsSaid) {
  service.on("POST", kQuotePath, FakeAnswer::json(quoteJson("1250.00")));
  openPanel();
  ASSERT_TRUE(spinUntil([&] { return panel->payButton()->isEnabled(); }));
  QLabel* line = panel->billChangedLine();
  EXPECT_FALSE(line->isVisible());
  // The panel stays up while the till goes back to the bill and takes a line more.
  TillController& till = world->till();
  till.backToBill();
  ASSERT_TRUE(till.add(itemOf(QStringLiteral("v2"), QStringLiteral("40"))));
  till.goPay();
  drainEvents();
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), PosStrings(QStringLiteral("en"))("pay.billChanged"));
  EXPECT_EQ(line->textFormat(), Qt::PlainText);
  EXPECT_FALSE(panel->payButton()->isEnabled());
  // The bill priced again is the one priced: the line goes.
  till.backToBill();
  ASSERT_TRUE(till.removeLine(QStringLiteral("v2")));
  till.goPay();
  drainEvents();
  EXPECT_FALSE(line->isVisible());
  EXPECT_TRUE(panel->payButton()->isEnabled());
}

TEST_F(PayPanelWidgetTest, AQuoteAnsweredAfterTheCloseChangesNothing) {
  auto gate = std::make_shared<Gate>();
  service.on("POST", kQuotePath, [gate](const FakeRequest&) {
    gate->wait();
    return FakeAnswer::json(quoteJson("1250.00"));
  });
  openPanel();
  ASSERT_TRUE(spinUntil([&] { return gate->waiting > 0; }));
  const TillState before = world->state();
  delete panel;
  panel = nullptr;
  gate->open = true;
  ASSERT_TRUE(spinUntil([&] { return service.requests().size() > 0; }));
  for (int i = 0; i < 20; ++i) {
    drainEvents();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(world->state().online, before.online);
  EXPECT_EQ(world->state().panel, TillPanel::pay);
}

TEST_F(PayPanelWidgetTest, ASaleAnsweredAfterTheCloseCallsNoOne) {
  auto gate = std::make_shared<Gate>();
  service.on("POST", kQuotePath, FakeAnswer::json(quoteJson("1250.00")));
  service.on("POST", kSalesPath, [gate](const FakeRequest&) {
    gate->wait();
    return FakeAnswer::json(saleJson(), 201);
  });
  openPanel();
  ASSERT_TRUE(spinUntil([&] { return panel->payButton()->isEnabled(); }));
  panel->payButton()->click();
  ASSERT_TRUE(spinUntil([&] { return gate->waiting > 0; }));
  // The shop's till goes away under the panel (a switch of shop closes it).
  delete panel;
  panel = nullptr;
  gate->open = true;
  // Long enough for the answer to come back and be read; nothing may be waiting for it.
  spinUntil([] { return false; }, 300ms);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(panelWidgetPostsTo(service, kSalesPath), 1);
}

}  // namespace

// What an exchange's credit shows is made only for an exchange: it shows in full, and a refund
// choice picks its tender.
TEST_F(PayPanelWidgetTest, AnExchangesCreditShowsItsLinesAndARefundItsChoice) {
  struct Case {
    const char* name;
    int credit;
    const char* balanceKey;
    bool refundChoice;
  };
  const Case cases[] = {
      {"a credit below the bill leaves some to pay", 250, "pay.toPay", false},
      {"a credit above the bill gives some back", 2000, "pay.giveBack", true},
  };
  const PosStrings strings(QStringLiteral("en"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world->till().backToBill();
    ExchangeDraft draft;
    draft.fromOrderId = QStringLiteral("o-7");
    draft.orderNumber = QStringLiteral("S-7");
    draft.credit = Decimal(c.credit);
    ASSERT_TRUE(world->till().startExchange(draft));
    world->till().goPay();
    service.on("POST", kQuotePath, FakeAnswer::json(quoteJson("1250.00")));
    openPanel();
    ASSERT_TRUE(spinUntil([&] { return panel->state().quote.has_value(); }));
    drainEvents();
    QStringList shown;
    for (QLabel* label : panel->findChildren<QLabel*>())
      if (label->isVisible()) shown << label->text();
    EXPECT_TRUE(shown.contains(strings("pay.credit"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(strings(c.balanceKey))) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.contains(strings("pay.refundAs")), c.refundChoice) << shown.join(u'|').toStdString();
    if (c.refundChoice) {
      QPushButton* due = nullptr;
      for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == strings("pay.refundDue")) due = b;
      ASSERT_NE(due, nullptr);
      EXPECT_EQ(panel->state().refundTender, QStringLiteral("CASH"));
      // Only a bill with a customer may leave the refund on their account.
      EXPECT_FALSE(due->isEnabled());
    }
    window.reset();
    panel = nullptr;
  }
}
