// What follows a payment: the rules by table, then the screen's part over a real till, the fake
// service on 127.0.0.1 and a scripted print service (which also takes the drawer's pulse).
#include "features/sell/ui/after_payment.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "core/ui/feedback.h"
#include "features/printing/pdf_read_back.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/print_settings.h"
#include "features/printing/public/receipt_printing.h"
#include "features/printing/public/sounds.h"
#include "features/sell/model/after_payment.h"
#include "sell_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::run;
using test::spinUntil;

// These rules are plain functions of their arguments, so this test needs no till, service or
// screen. Each table starts from cases that say yes and then takes away one condition at a time,
// so a failing row names the condition that broke.
TEST(AfterPaymentRulesTest, DrawerPrintAndToastByTenderAndSettings) {
  DrawerSettings viaPrinter;
  viaPrinter.via = DrawerVia::printer;
  viaPrinter.printer = QStringLiteral("Front desk");
  DrawerSettings viaNetwork;
  viaNetwork.via = DrawerVia::network;
  viaNetwork.host = QStringLiteral("192.168.0.50");
  // Copied from viaNetwork so that autoOpen is the one difference. The other settings never set
  // autoOpen, so the rows that expect an opened drawer also rely on it being on by default.
  DrawerSettings noAuto = viaNetwork;
  noAuto.autoOpen = false;
  DrawerSettings unset;
  struct DrawerCase {
    const char* name;
    bool cash;
    DrawerSettings drawer;
    bool opens;
  };
  // Three things must hold together: cash in the tender, auto-open on, and a drawer set up by
  // printer or network. The last row has complete settings and fails on the tender alone.
  const DrawerCase drawers[] = {
      {"cash, drawer on the printer", true, viaPrinter, true},
      {"cash, drawer on the network", true, viaNetwork, true},
      {"cash, auto-open off", true, noAuto, false},
      {"cash, no drawer set up", true, unset, false},
      {"card only, drawer set up", false, viaNetwork, false},
  };
  for (const DrawerCase& c : drawers) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawerOpensAfter(c.cash, c.drawer), c.opens);
  }

  struct PrintCase {
    const char* name;
    PrintSettings print;
    bool prints;
  };
  // Printing without being asked takes both the switch and a chosen printer; either one alone
  // prints nothing.
  const PrintCase prints[] = {
      {"auto-print on a chosen printer", {.printerUrl = QStringLiteral("q-1"), .autoPrint = true}, true},
      {"auto-print without a printer", {.autoPrint = true}, false},
      {"a printer without auto-print", {.printerUrl = QStringLiteral("q-1")}, false},
  };
  for (const PrintCase& c : prints) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printsByItself(c.print), c.prints);
  }

  // The sale is known by its order id, with kind left at its default, while the queued one has no
  // order id and brings its receipt along. A DoneInfo with neither leaves nothing to print.
  DoneInfo sale;
  sale.orderId = QStringLiteral("o-1");
  DoneInfo queued;
  queued.kind = DoneKind::queued;
  queued.receipt = api::ReceiptDto{};
  queued.localNumber = QStringLiteral("L-ABCD1234");
  EXPECT_EQ(donePrintOf(sale), DonePrint::sale);
  EXPECT_EQ(donePrintOf(queued), DonePrint::provisional);
  EXPECT_EQ(donePrintOf(DoneInfo{}), DonePrint::nothing);

  const PosStrings en(QStringLiteral("en"));
  // The toast needs both a finished print and a printer name to put into the sentence. The name is
  // given again in the failed case, to show that it does not bring up the toast by itself.
  EXPECT_EQ(printedToast({.printed = true, .printer = QStringLiteral("Front desk")}, en),
            QStringLiteral("Sent to Front desk."));
  EXPECT_EQ(printedToast({.printed = true}, en), std::nullopt) << "the system dialog: no toast";
  EXPECT_EQ(printedToast({.printed = false, .printer = QStringLiteral("Front desk")}, en), std::nullopt);
}

// Part of what onPaid starts ends later, on the event loop. The tests therefore use spinUntil for
// things that should happen, and drain the events before they claim that something did not.
class AfterPaymentTest : public ::testing::Test {
 protected:
  // The player stands in for the sound device: it notes the bytes and returns a bare PlayingSound,
  // so a test can compare what was played with chimeWav().
  AfterPaymentTest()
      : sounds_([this](const QByteArray& wav) -> std::unique_ptr<PlayingSound> {
          played_.push_back(wav);
          return std::make_unique<PlayingSound>();
        }) {}

  // The registers answer and the installed printer are in place before the till opens, and the
  // screen exists before AfterPayment is given it. The registers list is empty because the tests
  // count the requests for it and do not use its contents.
  void SetUp() override {
    shop_ = test::contextFor(QStringLiteral("shop-a"));
    shop_.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")};
    shop_.store.name = QStringLiteral("Nodi Mobile");
    shop_.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::fromJson(api::JsonNumber(80));
    shop_.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
    sell_.service.on("GET", test::kRegistersPath, FakeAnswer::json(Json::array()));
    sell_.printing->installed = {{QStringLiteral("q-front"), QStringLiteral("Front desk"), true}};
    ASSERT_TRUE(sell_.open(shop_));
    screen_ = std::make_unique<QWidget>();
    new PosStringsScope(screen_.get(), PosStrings(QStringLiteral("en")));
    screen_->resize(900, 600);
    screen_->show();
    after_ = new AfterPayment(
        sell_.container(), screen_.get(), [this] { ++reloads_; }, &sounds_);
  }
  // Taken down in the reverse order of SetUp: the screen goes before the world, so nothing on the
  // screen outlives what it was built over.
  void TearDown() override {
    screen_.reset();
    sell_.world.reset();
  }

  // Builds the settings afresh, so a call inside a loop carries nothing over from the one before.
  // A printer name is set just for the printer route, which leaves DrawerVia::none with no target.
  // Call it before onPaid, since run() sees the save through first.
  void drawer(DrawerVia via, bool autoOpen = true) {
    DrawerSettings d;
    d.via = via;
    if (via == DrawerVia::printer) d.printer = QStringLiteral("Front desk");
    d.autoOpen = autoOpen;
    run(sell_.container().notifier(drawerSettingsProvider).save(d));
  }
  // The address must equal the id of the printer installed in SetUp, because the print job is
  // checked against q-front. The name is what the toast shows.
  void autoPrint() {
    PrintSettings p;
    p.printerUrl = QStringLiteral("q-front");
    p.printerName = QStringLiteral("Front desk");
    p.autoPrint = true;
    run(sell_.container().notifier(printSettingsProvider).save(p));
  }
  // A bill on the pay panel, as the pay panel hands it over.
  DoneInfo paying(const QString& orderId = QStringLiteral("o-1")) {
    // A real line goes into the cart so that a test can see it emptied afterwards. Since each call
    // adds a line and moves to the pay panel, a second bill in one test needs newSale() in
    // between.
    sell_.till().add(test::itemOf(QStringLiteral("v1"), QStringLiteral("500")));
    sell_.till().goPay();
    DoneInfo d;
    d.orderId = orderId;
    d.orderNumber = QStringLiteral("S-1001");
    d.total = QStringLiteral("500.00");
    d.change = QStringLiteral("20.00");
    d.due = QStringLiteral("0");
    return d;
  }
  // Counts whole-path matches over the service's full request list, which is not reset between
  // steps, so the number is a total for the test and not for the last action.
  int requestsTo(const std::string& path) {
    int n = 0;
    for (const auto& r : sell_.service.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  std::optional<SnackBarContent> toast() const {
    SnackBar* bar = SnackBar::current(screen_.get());
    if (bar == nullptr) return std::nullopt;
    return bar->content();
  }
  // The order id goes into both the path and the receipt, so a request for another order does not
  // get this answer.
  void receiptFor(const QString& orderId) {
    api::ReceiptDto receipt = testReceipt(shop_, PosStrings(QStringLiteral("en")));
    receipt.sale.id = orderId;
    receipt.sale.orderNumber = QStringLiteral("S-1001");
    sell_.service.on("GET", ("/api/v1/app/pos/sales/" + orderId + "/receipt").toStdString(),
                     FakeAnswer::json(receipt.toJson()));
  }

  test::SellWorld sell_;
  PosContext shop_;
  // Stands before sounds_, whose player appends to it. Members are destroyed in reverse order, so
  // the list is still there for as long as the player is.
  std::vector<QByteArray> played_;
  Sounds sounds_;
  std::unique_ptr<QWidget> screen_;
  AfterPayment* after_ = nullptr;
  int reloads_ = 0;
};

// The chime, the done panel and the emptied cart are checked straight after onPaid, without a
// wait, so they must not be moved behind the drawer or the network. The pulse and the registers
// request are waited for.
TEST_F(AfterPaymentTest, ACashSaleChimesShowsTheDoneOpensTheDrawerOnceAndReloads) {
  drawer(DrawerVia::printer);
  after_->onPaid(paying(), true);
  ASSERT_EQ(played_.size(), 1u);
  EXPECT_EQ(played_[0], sounds_.chimeWav());
  EXPECT_EQ(sell_.state().panel, TillPanel::done);
  EXPECT_TRUE(sell_.state().cart.lines.isEmpty());
  ASSERT_TRUE(spinUntil([&] { return sell_.printing->raw.size() == 1; }));
  EXPECT_EQ(sell_.printing->raw[0].printer, QStringLiteral("Front desk"));
  EXPECT_EQ(sell_.printing->raw[0].bytes, drawerPulse());
  EXPECT_EQ(reloads_, 1);
  ASSERT_TRUE(spinUntil([&] { return requestsTo(test::kRegistersPath) == 1; }));
  test::drainEvents();
  // The second look is what proves a single pulse: by now the registers request has gone out and
  // the events are drained, so a repeated pulse would have had its chance to show.
  EXPECT_EQ(sell_.printing->raw.size(), 1u);
  EXPECT_TRUE(sell_.printing->jobs.empty()) << "no receipt without auto-print";
  EXPECT_FALSE(toast().has_value());
}

// Each row fails on one condition: the first has a drawer and auto-open but no cash, the second
// has the switch off, the third has nowhere to send the pulse. A drawer that stays shut by rule is
// no error, hence no toast.
TEST_F(AfterPaymentTest, TheDrawerStaysShutWithoutCashOrWithoutItsSettings) {
  struct Case {
    const char* name;
    DrawerVia via;
    bool autoOpen;
    bool cash;
  };
  const Case cases[] = {
      {"card only", DrawerVia::printer, true, false},
      {"auto-open off", DrawerVia::printer, false, true},
      {"no drawer set up", DrawerVia::none, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawer(c.via, c.autoOpen);
    after_->onPaid(paying(), c.cash);
    ASSERT_TRUE(spinUntil([&] { return sell_.state().panel == TillPanel::done; }));
    test::drainEvents();
    EXPECT_TRUE(sell_.printing->raw.empty());
    EXPECT_FALSE(toast().has_value()) << "nothing is shown";
    // Puts the till back to selling; otherwise the next pass would begin on the done panel and its
    // wait for that panel would prove nothing.
    sell_.till().newSale();
  }
}

// Paid without cash, so the drawer plays no part. The order is o-7 and not the default o-1, which
// shows that the receipt is fetched by the id of the sale just paid. Reading the PDF back proves
// that a real one-page document reached the printer.
TEST_F(AfterPaymentTest, AutoPrintSendsTheSalesReceiptToTheChosenPrinterAndSaysSo) {
  autoPrint();
  receiptFor(QStringLiteral("o-7"));
  after_->onPaid(paying(QStringLiteral("o-7")), false);
  ASSERT_TRUE(spinUntil([&] { return sell_.printing->jobs.size() == 1; }));
  EXPECT_FALSE(sell_.printing->jobs[0].dialog);
  EXPECT_EQ(sell_.printing->jobs[0].printerId, QStringLiteral("q-front"));
  EXPECT_EQ(test::ReadPdf(sell_.printing->jobs[0].pdf).pages(), 1);
  ASSERT_TRUE(spinUntil([&] { return toast().has_value(); }));
  EXPECT_EQ(toast()->message, QStringLiteral("Sent to Front desk."));
  EXPECT_EQ(toast()->tone, ToastTone::plain);
}

// A queued sale has no order id to ask with, so its receipt has to come from the DoneInfo itself.
// The receipt route is left unscripted here.
TEST_F(AfterPaymentTest, AQueuedSalePrintsItsProvisionalReceiptWithoutAskingTheService) {
  autoPrint();
  DoneInfo queued = paying();
  queued.kind = DoneKind::queued;
  queued.orderId.reset();
  queued.orderNumber.reset();
  queued.receipt = testReceipt(shop_, PosStrings(QStringLiteral("en")));
  queued.localNumber = QStringLiteral("L-1A2B3C4D");
  // Taken just before onPaid, so the search below covers the requests that follow the payment and
  // not those made while the till opened.
  const std::size_t before = sell_.service.requests().size();
  after_->onPaid(queued, true);
  ASSERT_TRUE(spinUntil([&] { return sell_.printing->jobs.size() == 1; }));
  for (std::size_t i = before; i < sell_.service.requests().size(); ++i)
    EXPECT_EQ(sell_.service.requests()[i].path.find("/receipt"), std::string::npos);
}

TEST_F(AfterPaymentTest, AutoPrintWithoutAChosenPrinterPrintsNothingButThePrintActionStillDoes) {
  PrintSettings p;
  p.autoPrint = true;
  run(sell_.container().notifier(printSettingsProvider).save(p));
  // The receipt is ready at the service, so the empty job list below comes from the missing
  // printer and not from a failed fetch.
  receiptFor(QStringLiteral("o-1"));
  after_->onPaid(paying(), false);
  test::drainEvents();
  ASSERT_TRUE(spinUntil([&] { return requestsTo(test::kRegistersPath) == 1; }));
  EXPECT_TRUE(sell_.printing->jobs.empty());
  // The done panel's print action: through the system's dialog, and no toast for it.
  run(after_->printDone(*sell_.state().done));
  ASSERT_EQ(sell_.printing->jobs.size(), 1u);
  EXPECT_TRUE(sell_.printing->jobs[0].dialog);
  EXPECT_FALSE(toast().has_value());
}

// Two failures in a row on one screen. The first toast is not cleared, so finding the print
// message later shows that it took the place of the drawer's message.
TEST_F(AfterPaymentTest, DrawerAndPrinterFailuresEachShowABadToast) {
  drawer(DrawerVia::printer);
  sell_.printing->rawError = "printer queue paused";
  after_->onPaid(paying(), true);
  ASSERT_TRUE(spinUntil([&] { return toast().has_value(); }));
  EXPECT_TRUE(toast()->message.startsWith(QStringLiteral("The drawer did not open: ")))
      << toast()->message.toStdString();
  EXPECT_TRUE(toast()->message.contains(QStringLiteral("printer queue paused")));
  EXPECT_EQ(toast()->tone, ToastTone::bad);
  EXPECT_EQ(sell_.state().panel, TillPanel::done) << "the sale stands";

  // The text the service sends with its 404 is expected word for word after the prefix, so the
  // cashier reads the service's own reason.
  sell_.service.on("GET", "/api/v1/app/pos/sales/o-9/receipt", FakeAnswer::json({{"message", "No such sale"}}, 404));
  DoneInfo missing;
  missing.orderId = QStringLiteral("o-9");
  run(after_->printDone(missing));
  ASSERT_TRUE(toast().has_value());
  EXPECT_EQ(toast()->message, QStringLiteral("Could not print: No such sale"));
  EXPECT_EQ(toast()->tone, ToastTone::bad);
}

// The answer is a failure held back for 150 ms, and would normally end in a bad toast. toast()
// cannot be asked here, since it looks at the screen that is gone; the test holds that the late
// ending passes quietly and prints nothing.
TEST_F(AfterPaymentTest, APrintEndingAfterTheScreenWentShowsNothing) {
  autoPrint();
  sell_.service.on("GET", "/api/v1/app/pos/sales/o-5/receipt", [](const test::FakeRequest&) {
    FakeAnswer a = FakeAnswer::json({{"message", "late"}}, 500);
    a.delay = std::chrono::milliseconds(150);
    return a;
  });
  after_->onPaid(paying(QStringLiteral("o-5")), false);
  // No events are run between onPaid and this line, so the screen is gone before the delayed
  // answer can be handled.
  screen_.reset();
  ASSERT_TRUE(spinUntil([&] { return requestsTo("/api/v1/app/pos/sales/o-5/receipt") == 1; }));
  test::drainEvents();
  EXPECT_TRUE(sell_.printing->jobs.empty());
}

}  // namespace
}  // namespace ivrelt
