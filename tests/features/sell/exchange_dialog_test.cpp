// The exchange dialog offscreen over a real till and real HTTP to the fake service: the sale
// search (six newest, refunded ones dropped, a single one loaded at once), the return view's
// counts and serial chips, the draft the till gets, failures, and answers after the dialog closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/money/money.h"
#include "core/ui/dialog_frames.h"
#include "exchange_fixtures.h"
#include "features/sell/ui/exchange_dialog.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr char kExchangeSalePath[] = "/api/v1/app/pos/sales/o-1";

// Sends each character to the field as a key press of its own, without needing the focus; the text
// is complete when this returns.
void exchangeTypes(QLineEdit* field, const QString& keys) {
  for (const QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
}

// Holds a request on the service's thread until the test lets it go; at most 10 s, so that a
// failed test still stops.
void exchangeWaitFor(const std::atomic<bool>& release) {
  for (int i = 0; i < 2000 && !release.load(); ++i) std::this_thread::sleep_for(5ms);
}

// Two lines, each with 3 sold and 1 already refunded, so 2 of each can come back. The prices are
// for the whole line: two of the three panjabis are worth 100.00 × 2 / 3 = 66.67, and two of the
// three phones 60000.00 × 2 / 3 = 40000.00. The second line is counted by serials, one of which is
// already returned.
Json exchangeLines() {
  return Json::array({exchangeItem("l1", "Cotton panjabi", "100.00", 3, 1),
                      exchangeItem("l2", "Phone X2", "60000.00", 3, 1,
                                   Json::array({exchangeSerial("IMEI-1", "SOLD"), exchangeSerial("IMEI-2", "RETURNED"),
                                                exchangeSerial("IMEI-3", "SOLD")}))});
}

// Gives each test a service, a till and a window, with the sale o-1 ready to load. A test sets its
// own answer for the sales search before it searches.
class ExchangeDialogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  std::unique_ptr<QWidget> window;
  std::optional<QCoro::Task<>> task;

  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    Json sale = exchangeSaleJson("o-1", "R-1001", exchangeLines());
    // Set only here so that the draft can be checked for the sale's customer.
    sale["customerId"] = "cust-4";
    service.on("GET", kExchangeSalePath, FakeAnswer::json(sale));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("exchange.sqlite")));
    ASSERT_TRUE(world->open(contextFor(QStringLiteral("shop-x"))));
    window = std::make_unique<QWidget>();
    new PosStringsScope(window.get(), PosStrings(QStringLiteral("en")));
    window->resize(900, 700);
    window->show();
  }
  // The dialog and the coroutine use the world's container by reference, so the window and the
  // task are let go before the world.
  void TearDown() override {
    window.reset();
    task.reset();
    world.reset();
  }
  // With a text the dialog searches for it at once, as after a scan; without one it opens idle.
  // The dialog is looked up straight away, so it must exist by the coroutine's first suspension.
  ExchangeDialog* open(std::optional<QString> search = std::nullopt) {
    task.emplace(showExchangeDialog(window.get(), *world->container, std::move(search)));
    return window->findChild<ExchangeDialog*>();
  }
  bool closed() const { return task && task->isReady(); }
  // The query strings of the sales searches alone. Loading a single sale uses a longer path and is
  // not counted.
  std::vector<std::string> salesQueries() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : service.requests()) {
      if (r.path == kSalesPath) out.push_back(r.query);
    }
    return out;
  }
};

TEST_F(ExchangeDialogTest, AScannedNumberWithOneSaleLeftGoesStraightToTheReturnView) {
  // Two sales answer to the same number. Dropping the refunded one leaves a single sale, and that
  // is what makes the dialog load it without a tap.
  service.on("GET", kSalesPath,
             FakeAnswer::json(exchangePage(Json::array(
                 {exchangeListItem("o-0", "R-1001", "REFUNDED"), exchangeListItem("o-1", "R-1001", "DELIVERED")}))));
  ExchangeDialog* dialog = open(QStringLiteral(" R-1001 "));
  ASSERT_TRUE(spinUntil([&] { return dialog->form().sale().has_value(); }));
  // The spaces around the scanned text are gone from the query.
  EXPECT_EQ(salesQueries(), std::vector<std::string>{"q=R-1001&page=1&limit=6&sortOrder=desc"});
  EXPECT_EQ(dialog->form().sale()->id, QStringLiteral("o-1")) << "the refunded one is dropped, the other loaded";
  EXPECT_FALSE(dialog->searching());
  // Nine characters are the six of the number and the " · " after it; what follows is left
  // unchecked.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("exchangeHeading"))->text().left(9), QStringLiteral("R-1001 · "));
}

TEST_F(ExchangeDialogTest, SeveralSalesAreListedAndATapLoadsOne) {
  Json rows = Json::array();
  // Sales o-0 to o-5 with the numbers R-100 to R-105. None is refunded, so all six stay and the
  // dialog has to list them.
  for (int i = 0; i < 6; ++i)
    rows.push_back(exchangeListItem("o-" + std::to_string(i), "R-10" + std::to_string(i), "DELIVERED"));
  service.on("GET", kSalesPath, FakeAnswer::json(exchangePage(rows)));
  ExchangeDialog* dialog = open();
  EXPECT_TRUE(salesQueries().empty()) << "no text, no search";
  dialog->findButton()->click();
  EXPECT_TRUE(salesQueries().empty()) << "an empty query does nothing";
  exchangeTypes(dialog->queryField(), QStringLiteral("01712"));
  QTest::keyClick(dialog->queryField(), Qt::Key_Return);
  // Checked before any wait, so the button must go off in the same step that starts the search.
  EXPECT_FALSE(dialog->findButton()->isEnabled()) << "Find is off while searching";
  ASSERT_TRUE(spinUntil([&] { return !dialog->searching(); }));
  EXPECT_EQ(salesQueries(), std::vector<std::string>{"q=01712&page=1&limit=6&sortOrder=desc"});
  EXPECT_TRUE(dialog->findButton()->isEnabled());
  ASSERT_EQ(dialog->saleRowCount(), 6);
  const auto* first = qobject_cast<SearchResultRow*>(dialog->saleRowAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->title().startsWith(QStringLiteral("R-100 · "))) << first->title().toStdString();
  EXPECT_EQ(first->subtitle(), QStringLiteral("Rahima Khatun · 15/12/2026, 14:05")) << "on the shop's clock";
  EXPECT_EQ(first->accessibleName(), first->title() + QStringLiteral(", Rahima Khatun · 15/12/2026, 14:05"))
      << "read out as it shows";
  // Row 1 is o-1, the sale that the fixture has an answer for.
  dialog->saleRowAt(1)->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->form().sale().has_value(); }));
  EXPECT_EQ(service.requests().back().path, "/api/v1/app/pos/sales/o-1");
}

TEST_F(ExchangeDialogTest, OnlyRefundedSalesOrAFailureShowWhyNothingLoaded) {
  // The three answers are used in order, one per search: a refunded sale only, a failure, and an
  // empty page. The first and the last must end in the same text.
  service.onSequence(
      "GET", kSalesPath,
      {FakeAnswer::json(exchangePage(Json::array({exchangeListItem("o-0", "R-1", "REFUNDED")}))),
       FakeAnswer::json(Json{{"message", "Search is down"}}, 500), FakeAnswer::json(exchangePage(Json::array()))});
  ExchangeDialog* dialog = open(QStringLiteral("R-1"));
  // Waits for results as well, since "not searching" would also be true before a search had begun.
  ASSERT_TRUE(spinUntil([&] { return !dialog->searching() && dialog->results().has_value(); }));
  EXPECT_EQ(dialog->noSaleText(), QStringLiteral("No counter sale matches."));
  EXPECT_EQ(dialog->saleRowCount(), 0);
  dialog->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !dialog->searching(); }));
  EXPECT_TRUE(dialog->problem().has_value());
  EXPECT_FALSE(dialog->problemText().isEmpty());
  dialog->findButton()->click();
  // Checked right after the click, before the answer can be handled: starting a search clears the
  // old problem, not its success.
  EXPECT_TRUE(dialog->problemText().isEmpty()) << "the next search clears it";
  ASSERT_TRUE(spinUntil([&] { return !dialog->searching(); }));
  EXPECT_EQ(dialog->noSaleText(), QStringLiteral("No counter sale matches."));
}

TEST_F(ExchangeDialogTest, CountsAndSerialChipsMakeTheDraftTheTillGets) {
  service.on("GET", kSalesPath,
             FakeAnswer::json(exchangePage(Json::array({exchangeListItem("o-1", "R-1001", "DELIVERED")}))));
  ExchangeDialog* dialog = open(QStringLiteral("R-1001"));
  ASSERT_TRUE(spinUntil([&] { return dialog->form().sale().has_value(); }));
  QToolButton* less = dialog->lessButton(QStringLiteral("l1"));
  QToolButton* more = dialog->moreButton(QStringLiteral("l1"));
  ASSERT_NE(more, nullptr);
  EXPECT_FALSE(less->isEnabled()) << "minus is off at 0";
  EXPECT_EQ(dialog->lessButton(QStringLiteral("l2")), nullptr) << "a serial line has chips instead";
  // IMEI-2 is already returned, so chips 0 and 1 stand for IMEI-1 and IMEI-3.
  const QList<QPushButton*> chips = dialog->chips(QStringLiteral("l2"));
  ASSERT_EQ(chips.size(), 2) << "the returned serial is not offered";
  EXPECT_EQ(chips[0]->text(), QStringLiteral("S/N IMEI-1"));
  EXPECT_EQ(chips[1]->text(), QStringLiteral("S/N IMEI-3"));
  auto hints = dialog->findChildren<QLabel*>();
  // The hint has no accessor, so every label is looked through for a visible one that starts with
  // the count.
  const bool canReturnShown = std::any_of(hints.begin(), hints.end(), [&](const QLabel* l) {
    return l->isVisibleTo(dialog) && l->text().startsWith(QStringLiteral("2 can come back · "));
  });
  EXPECT_TRUE(canReturnShown) << "3 sold, 1 refunded";

  more->click();
  more->click();
  EXPECT_FALSE(more->isEnabled()) << "plus is off at the 2 left";
  chips[0]->click();
  chips[1]->click();
  // On a serial line the count is the number of chips chosen.
  EXPECT_EQ(dialog->form().count(QStringLiteral("l2")), 2);
  // 66.67 for two of the three panjabis and 40000.00 for two of the three phones.
  EXPECT_EQ(dialog->creditText(), money(*Decimal::parse("40066.67"), QStringLiteral("BDT")));
  EXPECT_FALSE(dialog->startButton()->isEnabled()) << "no reason yet";
  exchangeTypes(dialog->reasonField(), QStringLiteral("   "));
  EXPECT_FALSE(dialog->startButton()->isEnabled()) << "a blank reason";
  // Enter has to obey the same rule as the disabled button, or a blank reason would reach the
  // till.
  QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
  EXPECT_FALSE(world->state().exchange.has_value());
  dialog->reasonField()->setText(QStringLiteral(" Wrong size "));
  EXPECT_TRUE(dialog->startButton()->isEnabled());
  // The box starts ticked, so one click clears it; the draft below must carry that.
  dialog->restockBox()->click();
  EXPECT_FALSE(world->state().exchange.has_value()) << "nothing reaches the till before Continue";
  // Enter in the reason field does what the Continue button does, now that the reason is valid.
  QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return closed(); }));

  ASSERT_TRUE(world->state().exchange.has_value());
  const ExchangeDraft& draft = *world->state().exchange;
  EXPECT_EQ(draft.fromOrderId, QStringLiteral("o-1"));
  EXPECT_EQ(draft.orderNumber, QStringLiteral("R-1001"));
  EXPECT_EQ(draft.customerId, QStringLiteral("cust-4"));
  EXPECT_FALSE(draft.restock) << "cleared for damaged goods";
  // Trimmed, though the field held a space on either side.
  EXPECT_EQ(draft.reason, QStringLiteral("Wrong size"));
  EXPECT_EQ(draft.credit.toStringFixed(2), QStringLiteral("40066.67"));
  ASSERT_EQ(draft.returns.size(), 2);
  EXPECT_EQ(draft.returns[0].quantity, 2);
  EXPECT_EQ(draft.returns[0].credit.toStringFixed(2), QStringLiteral("66.67"));
  // A line returned by count names no serials; the serial line below lists the chosen ones, and
  // its quantity equals their number.
  EXPECT_TRUE(draft.returns[0].serials.isEmpty());
  EXPECT_EQ(draft.returns[1].serials, QStringList({QStringLiteral("IMEI-1"), QStringLiteral("IMEI-3")}));
  EXPECT_EQ(draft.returns[1].quantity, 2);
}

TEST_F(ExchangeDialogTest, ASaleWithNothingLeftKeepsContinueOff) {
  // One sold and one refunded leaves 0 to return, so the form has no lines for this sale.
  Json sale = exchangeSaleJson("o-1", "R-1001", Json::array({exchangeItem("l1", "Sandals", "1200.00", 1, 1)}));
  service.on("GET", kExchangeSalePath, FakeAnswer::json(sale));
  service.on("GET", kSalesPath,
             FakeAnswer::json(exchangePage(Json::array({exchangeListItem("o-1", "R-1001", "DELIVERED")}))));
  ExchangeDialog* dialog = open(QStringLiteral("R-1001"));
  ASSERT_TRUE(spinUntil([&] { return dialog->form().sale().has_value(); }));
  EXPECT_TRUE(dialog->form().lines().empty());
  // With a reason given, only the lack of anything to return can keep the button off.
  dialog->reasonField()->setText(QStringLiteral("Wrong size"));
  EXPECT_FALSE(dialog->startButton()->isEnabled());
}

TEST_F(ExchangeDialogTest, AnswersAfterTheDialogClosedChangeNothing) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  // Shared with the handler, which the service keeps beyond the test body, and atomic because the
  // handler runs on the service's thread.
  auto answered = std::make_shared<std::atomic<int>>(0);
  service.on("GET", kSalesPath,
             FakeAnswer::json(exchangePage(Json::array({exchangeListItem("o-1", "R-1001", "DELIVERED")}))));
  Json sale = exchangeSaleJson("o-1", "R-1001", exchangeLines());
  service.on("GET", kExchangeSalePath, [release, answered, sale](const FakeRequest&) {
    exchangeWaitFor(*release);
    ++*answered;
    return FakeAnswer::json(sale);
  });
  ExchangeDialog* dialog = open(QStringLiteral("R-1001"));
  // The search has found its one sale and the request for it is at the service, held there.
  // Closing earlier would test a dialog that had not yet asked for the sale.
  ASSERT_TRUE(spinUntil([&] {
    const auto requests = service.requests();
    return !requests.empty() && requests.back().path == kExchangeSalePath;
  }));
  dialog->reject();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  release->store(true);
  ASSERT_TRUE(spinUntil([&] { return answered->load() == 1; }));
  // The answer is counted before it is sent, so events run for another 200 ms to let it reach the
  // closed dialog.
  spinUntil([] { return false; }, 200ms);
  EXPECT_FALSE(world->state().exchange.has_value());
}

}  // namespace
}  // namespace ivrelt
