// The customer dialog offscreen over a real till and real HTTP to the fake service: the recent
// customers, the debounced search, Enter, the typed-in customer's editor, removal, and answers
// that come after the dialog closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/kept_dialog.h"
#include "features/sell/ui/customer_dialog.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr char kCustomersPath[] = "/api/v1/app/pos/customers";

// Sends one key press per character straight to the field, so the field need not have the focus
// and the typing is over when this returns. The characters travel as the event's text under
// Key_unknown, which lets digits that have no Qt key of their own, such as Bengali ones, be typed
// too. Each character is an edit of its own, as the debounce and per-keystroke tests need.
void customerTypes(QLineEdit* field, const QString& keys) {
  for (const QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
}

// Holds a request on the service's thread until the test lets it go; at most 10 s, so that a
// failed test still stops.
void customerWaitFor(const std::atomic<bool>& release) {
  for (int i = 0; i < 2000 && !release.load(); ++i) std::this_thread::sleep_for(5ms);
}

void customerEnter(QLineEdit* field) { QTest::keyClick(field, Qt::Key_Return); }

// One customer as the service sends it. The amount owed is a string, and a customer without a
// phone has no "phone" key at all instead of an empty one.
Json customerJson(const std::string& id, const std::string& name, const std::string& phone,
                  const std::string& due = "0") {
  Json j{{"id", id}, {"kind", "RETAIL"}, {"dueBalance", due}, {"ordersCount", 2}, {"name", name}};
  if (!phone.empty()) j["phone"] = phone;
  return j;
}

// Customers c0, c1 and so on, named "Rina 0", "Rina 1", without phones. The id's number is the
// row's index, so picking row 1 must put c1 on the bill.
Json customersJson(int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) list.push_back(customerJson("c" + std::to_string(i), "Rina " + std::to_string(i), ""));
  return list;
}

// Gives each test its own service, till and window. A test sets its answer for the customers path
// before it calls open(), because opening can send the first request at once.
class CustomerDialogTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  std::unique_ptr<QWidget> window;
  // The running showCustomerDialog coroutine. It is held here so that it lives as long as the
  // dialog is open; it is ready once the dialog has closed.
  std::optional<QCoro::Task<>> task;

  void SetUp() override {
    // Empty catalogue and product lists, so that a test has only customers to deal with.
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("customer.sqlite")));
    ASSERT_TRUE(world->open(contextFor(QStringLiteral("shop-c"))));
    window = std::make_unique<QWidget>();
    // The texts are fixed to English because the tests compare whole sentences.
    new PosStringsScope(window.get(), PosStrings(QStringLiteral("en")));
    window->resize(900, 700);
    window->show();
  }
  // The order matters: the dialog is found under the window and both it and the coroutine were
  // given the world's container by reference. The window goes first, then the coroutine, and the
  // world they use goes last.
  void TearDown() override {
    window.reset();
    task.reset();
    world.reset();
  }
  // Starts the coroutine and looks the dialog up right away, so the dialog must exist under the
  // window by the coroutine's first suspension. It then waits until the dialog is the active
  // window, since without that the tests' focus checks would fail. A second call replaces the
  // earlier task, so the tests wait for closed() before they open again.
  CustomerDialog* open() {
    task.emplace(showCustomerDialog(window.get(), *world->container));
    auto* dialog = window->findChild<CustomerDialog*>();
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == dialog; }));
    return dialog;
  }
  bool closed() const { return task && task->isReady(); }
  // The searches sent, as their query strings.
  std::vector<std::string> searches() const {
    // The recent customers are asked for with no query, so they appear here as an empty string:
    // {"", "q=rina"} is the recent list followed by one search. Other paths are left out, so the
    // till's own requests do not disturb the counts.
    std::vector<std::string> out;
    for (const FakeRequest& r : service.requests()) {
      if (r.path == kCustomersPath) out.push_back(r.query);
    }
    return out;
  }
  const CartState& cart() { return world->state().cart; }
};

TEST_F(CustomerDialogTest, RecentCustomersLoadOnceAndShowUntilThreeCharactersAreTyped) {
  // Shared with the handler, which the service keeps after the test body has ended; a plain local
  // would be gone while the service's thread might still read it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  service.on("GET", kCustomersPath, [release](const FakeRequest& r) {
    // Only the recent list is held back, so the "Searching…" text can be seen before any rows;
    // searches are answered at once.
    if (!r.query.empty()) return FakeAnswer::json(customersJson(8));
    customerWaitFor(*release);
    return FakeAnswer::json(customersJson(2));
  });
  CustomerDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->messageText(), QStringLiteral("Searching…")) << "until the recent customers arrive";
  release->store(true);
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 2; }));
  EXPECT_EQ(dialog->messageText(), QString());
  EXPECT_TRUE(dialog->queryField()->hasFocus());

  customerTypes(dialog->queryField(), QStringLiteral("ri"));
  EXPECT_EQ(world->scheduler->pending(kCustomerDebounce), 0) << "two characters send nothing";
  EXPECT_EQ(dialog->rowCount(), 2) << "the recent list stays";
  // The text is now "rina". Its third character passes the limit and starts the timer, and the
  // fourth must replace that timer, so one is pending and not two.
  customerTypes(dialog->queryField(), QStringLiteral("na"));
  EXPECT_EQ(world->scheduler->pending(kCustomerDebounce), 1) << "typing on restarts the one timer";
  EXPECT_EQ(searches(), std::vector<std::string>{""});
  // The test's scheduler runs the timer only when told to, so no real delay is waited for and the
  // moment the search leaves is exact.
  world->scheduler->fire(kCustomerDebounce);
  ASSERT_TRUE(spinUntil([&] { return !dialog->search().searching(); }));
  EXPECT_EQ(searches(), (std::vector<std::string>{"", "q=rina"})) << "one request, for the last text";
  EXPECT_EQ(dialog->rowCount(), kCustomerResults) << "8 answered, 5 listed";
  EXPECT_EQ(dialog->addRowText(), QString()) << "a name with results is not offered";

  // Back under three characters: the recent list, which is not asked for again.
  dialog->queryField()->setText(QStringLiteral("ri"));
  EXPECT_EQ(dialog->rowCount(), 2);
  // Still the recent list and the one search: going back under three characters shows the rows
  // already held and sends nothing.
  EXPECT_EQ(searches().size(), 2u);
}

// An empty answer and a failed one must look alike to the cashier, so both runs share one body and
// differ only in the status.
TEST_F(CustomerDialogTest, AnEmptyRecentListOrAFailedOneShowsNoneYet) {
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    service.on("GET", kCustomersPath, FakeAnswer::json(Json::array(), status));
    CustomerDialog* dialog = open();
    // recentLoaded() turns true after a failure too, which means the load has ended and not that
    // it succeeded.
    ASSERT_TRUE(spinUntil([&] { return dialog->search().recentLoaded(); }));
    EXPECT_EQ(dialog->messageText(), QStringLiteral("No customers yet — add the first one above."));
    dialog->reject();
    // The coroutine has to end before the next round, because open() puts a new task in place of
    // this one.
    ASSERT_TRUE(spinUntil([&] { return closed(); }));
  }
}

TEST_F(CustomerDialogTest, EnterPicksTheOnlyResultAndCloses) {
  service.on("GET", kCustomersPath, [](const FakeRequest& r) {
    if (r.query.empty()) return FakeAnswer::json(Json::array());
    // The phone differs from the one typed on purpose: the result then does not match the query
    // exactly, and the dialog shows both a result row and an offer to add the typed number.
    return FakeAnswer::json(Json::array({customerJson("c7", "Rahima", "01812 000000", "1250")}));
  });
  CustomerDialog* dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("01712345678"));
  world->scheduler->fire(kCustomerDebounce);
  // Waits for the row and for the end of the search, because Enter does nothing while a search is
  // running.
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 1 && !dialog->search().searching(); }));
  const auto* row = qobject_cast<SearchResultRow*>(dialog->rowAt(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->accessibleName(), QStringLiteral("Rahima, 01812 000000, Owes ৳1,250.00")) << "read out as it shows";
  EXPECT_EQ(dialog->addRowText(), QStringLiteral("Add 01712345678 as a new customer"))
      << "another phone: offered below the result";
  // Two choices are on show here, the result and the add row; Enter takes the result.
  customerEnter(dialog->queryField());
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  ASSERT_TRUE(cart().customer.has_value());
  EXPECT_EQ(cart().customer->id, QStringLiteral("c7")) << "the one result, whatever its phone";
  // A picked customer and a typed-in one are separate fields of the cart, and a pick must leave
  // the second one empty.
  EXPECT_FALSE(cart().newCustomer.has_value());
}

// Once a payment of the bill went out without an answer, its customer stays: a pick is refused
// and said, and the dialog stays open.
TEST_F(CustomerDialogTest, APickOnAFrozenBillIsRefusedAloud) {
  service.on("GET", kCustomersPath, [](const FakeRequest& r) {
    if (r.query.empty()) return FakeAnswer::json(Json::array());
    return FakeAnswer::json(Json::array({customerJson("c7", "Rahima", "01812 000000")}));
  });
  // The bill needs an item before a payment can begin on it. The payment is begun and never
  // settled, which is the state that freezes the bill.
  world->till().add(itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  run(world->till().beginPayment(QStringLiteral("k-out")));
  CustomerDialog* dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("Rahima"));
  world->scheduler->fire(kCustomerDebounce);
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 1 && !dialog->search().searching(); }));
  customerEnter(dialog->queryField());
  // The message is looked for on the dialog itself, not on the window behind it.
  ASSERT_TRUE(spinUntil([&] { return SnackBar::current(dialog) != nullptr; }));
  EXPECT_EQ(SnackBar::current(dialog)->content().message, PosStrings(QStringLiteral("en"))("bill.frozen"));
  EXPECT_FALSE(closed());
  EXPECT_FALSE(cart().customer.has_value());
  // The refused pick left the coroutine running, so the test closes the dialog itself.
  dialog->reject();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
}

TEST_F(CustomerDialogTest, ANameWithoutResultsBecomesATypedInCustomerWhoseChecksGuardTheBill) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  service.on("GET", kCustomersPath, [release](const FakeRequest& r) {
    // Only requests with a query are held, so the recent list arrives and the search stays open
    // for as long as the test wants.
    if (!r.query.empty()) customerWaitFor(*release);
    return FakeAnswer::json(Json::array());
  });
  CustomerDialog* dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("Rina Khatun"));
  world->scheduler->fire(kCustomerDebounce);
  // Two requests, the recent list and the search, have reached the service. The search is now
  // surely under way and cannot end before the release below.
  ASSERT_TRUE(spinUntil([&] { return searches().size() == 2; }));
  EXPECT_TRUE(dialog->search().searching());
  customerEnter(dialog->queryField());
  EXPECT_FALSE(cart().newCustomer.has_value()) << "Enter while the search runs does nothing";
  release->store(true);
  ASSERT_TRUE(spinUntil([&] { return !dialog->search().searching(); }));
  EXPECT_EQ(dialog->addRowText(), QStringLiteral("Add Rina Khatun as a new customer"));
  customerEnter(dialog->queryField());
  ASSERT_TRUE(cart().newCustomer.has_value());
  EXPECT_EQ(cart().newCustomer->name, QStringLiteral("Rina Khatun"));
  // For a typed name byEmail is true, although the editor shows the phone field and hides the
  // e-mail field, as the checks below show. Do not read the flag as the name of the field on show.
  EXPECT_TRUE(cart().newCustomer->byEmail);
  EXPECT_TRUE(dialog->showsCustomer());
  EXPECT_FALSE(closed()) << "the dialog stays for the editor";
  EXPECT_TRUE(dialog->phoneField()->isVisibleTo(dialog)) << "a name asks for a phone";
  EXPECT_FALSE(dialog->emailField()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Rina Khatun"));
  EXPECT_TRUE(dialog->queryField()->text().isEmpty());

  // Too few digits to be a phone. The error, the disabled button, Enter and Close are checked in
  // turn, since each is a separate way to leave with a bad value.
  customerTypes(dialog->phoneField(), QStringLiteral("017-123"));
  auto* phoneError = dialog->findChild<QLabel*>(QStringLiteral("customerPhoneError"));
  EXPECT_TRUE(phoneError->isVisibleTo(dialog));
  EXPECT_EQ(phoneError->text(), QStringLiteral("Enter a valid phone number"));
  EXPECT_FALSE(dialog->addToBillButton()->isEnabled());
  customerEnter(dialog->phoneField());
  EXPECT_FALSE(closed()) << "Enter does not confirm a bad phone";
  dialog->closeButton()->click();
  EXPECT_FALSE(closed()) << "nor does Close";

  dialog->phoneField()->clear();
  EXPECT_TRUE(dialog->addToBillButton()->isEnabled()) << "an empty phone is accepted";
  // A leading space and Bengali digits: the bill must hold the trimmed ASCII number, whatever the
  // field itself shows.
  customerTypes(dialog->phoneField(), QStringLiteral(" ০১৭১২৩৪৫৬৭৮"));
  EXPECT_EQ(cart().newCustomer->phone, QStringLiteral("01712345678")) << "each keystroke is on the bill, in ASCII";
  EXPECT_TRUE(dialog->addToBillButton()->isEnabled());
  // Two spaces count as no name. setText does not emit textEdited, so the check has to follow
  // changes made by code as well as typed ones.
  dialog->nameField()->setText(QStringLiteral("  "));
  EXPECT_FALSE(dialog->addToBillButton()->isEnabled());
  EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("customerNameError"))->isVisibleTo(dialog));
  dialog->nameField()->setText(QStringLiteral("Rina K."));
  dialog->addToBillButton()->click();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  EXPECT_EQ(cart().newCustomer->name, QStringLiteral("Rina K."));
  // Editing the name afterwards has left the phone as it was.
  EXPECT_EQ(cart().newCustomer->phone, QStringLiteral("01712345678"));
}

TEST_F(CustomerDialogTest, AddNewCustomerOnAnEmptyQueryAsksForEverything) {
  service.on("GET", kCustomersPath, FakeAnswer::json(Json::array()));
  CustomerDialog* dialog = open();
  // With no text to tell a name from a phone, the new customer is marked manual and the editor
  // shows the phone and the e-mail fields together.
  dialog->addBlankButton()->click();
  ASSERT_TRUE(cart().newCustomer.has_value());
  EXPECT_TRUE(cart().newCustomer->manual);
  EXPECT_TRUE(cart().newCustomer->name.isEmpty());
  EXPECT_TRUE(dialog->phoneField()->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->emailField()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->addToBillButton()->isEnabled()) << "no name yet";
  EXPECT_TRUE(dialog->nameField()->hasFocus());
  customerTypes(dialog->nameField(), QStringLiteral("Mita"));
  EXPECT_TRUE(dialog->addToBillButton()->isEnabled());
  customerTypes(dialog->emailField(), QStringLiteral("Mita@Shop"));
  EXPECT_FALSE(dialog->addToBillButton()->isEnabled()) << "not an e-mail yet";
  customerTypes(dialog->emailField(), QStringLiteral(".COM"));
  EXPECT_EQ(cart().newCustomer->email, QStringLiteral("mita@shop.com"));
  EXPECT_EQ(cart().newCustomer->name, QStringLiteral("Mita"));

  // Escape leaves the bill as the keystrokes made it.
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  // Escape is no undo: the keystrokes were already on the bill, and closing keeps them.
  EXPECT_EQ(cart().newCustomer->email, QStringLiteral("mita@shop.com"));
}

TEST_F(CustomerDialogTest, RemovingTheBillsCustomerLoadsTheRecentOnesOnce) {
  service.on("GET", kCustomersPath, FakeAnswer::json(customersJson(3)));
  // The customer is on the bill before the dialog opens, so the dialog starts in the customer view
  // and has no need of the recent list.
  world->till().pickCustomer(api::CounterCustomerDto::fromJson(customerJson("c1", "Rahima", "01712345678", "99.50")));
  CustomerDialog* dialog = open();
  EXPECT_TRUE(dialog->showsCustomer());
  auto* owes = dialog->findChild<QLabel*>(QStringLiteral("customerOwes"));
  EXPECT_TRUE(owes->isVisibleTo(dialog));
  EXPECT_TRUE(owes->text().startsWith(QStringLiteral("Owes "))) << owes->text().toStdString();
  EXPECT_TRUE(searches().empty()) << "a bill with a customer loads nothing";
  EXPECT_EQ(dialog->removeButton()->toolTip(), QStringLiteral("Remove"));
  dialog->removeButton()->click();
  EXPECT_FALSE(cart().customer.has_value());
  EXPECT_FALSE(dialog->showsCustomer());
  // Removal is what starts the load here, because the opening itself sent nothing.
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 3; }));

  // Rows count from 0, so this is "Rina 1" with the id c1.
  dialog->rowAt(1)->click();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  EXPECT_EQ(cart().customer->id, QStringLiteral("c1"));
  // The finished task is dropped before the next opening. The pick above left c1 on the bill, so
  // the dialog opens in the customer view again.
  task.reset();

  dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("x"));  // nothing to do with the removal
  dialog->queryField()->clear();
  // The first removal takes c1 off and loads the recent list, the second takes off the blank
  // customer just added. Only the first may send a request.
  dialog->removeButton()->click();
  dialog->addBlankButton()->click();
  dialog->removeButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 3; }));
  // One request from the first opening and one from this one. A load per removal would give three.
  EXPECT_EQ(searches().size(), 2u) << "once per opening, however often removed";
}

TEST_F(CustomerDialogTest, ABillEmptiedElsewhereShowsTheRecentCustomers) {
  service.on("GET", kCustomersPath, FakeAnswer::json(customersJson(3)));
  world->till().add(itemOf(QStringLiteral("v1"), QStringLiteral("100")));
  // Text that is a phone number becomes a typed-in customer with that phone, which the editor then
  // shows.
  world->till().newCustomer(customerFromText(QStringLiteral("01712345678")));
  CustomerDialog* dialog = open();
  EXPECT_TRUE(dialog->showsCustomer());
  EXPECT_EQ(dialog->phoneField()->text(), QStringLiteral("01712345678")) << "filled from the bill";
  // The till is changed directly, not through the dialog. The next check runs without waiting, so
  // the dialog has to follow the change at once.
  world->till().clearBill();
  EXPECT_FALSE(dialog->showsCustomer()) << "the dialog follows the bill";
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 3; }));
}

// The dialog is kept, hidden, between openings: the answers to the last opening's search and
// recent customers come after it closed, and after it opened again, and change nothing.
TEST_F(CustomerDialogTest, AnswersAfterTheDialogClosedChangeNothing) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  // Counts the handler's answers on the service's thread, hence atomic; shared for the same reason
  // as the release flag.
  auto answered = std::make_shared<std::atomic<int>>(0);
  service.on("GET", kCustomersPath, [release, answered](const FakeRequest& r) {
    customerWaitFor(*release);
    ++*answered;
    // Five rows for the search and two for the recent list, so the row count alone tells which
    // answer the dialog took.
    return FakeAnswer::json(customersJson(r.query.find("rina") != std::string::npos ? 5 : 2));
  });
  CustomerDialog* dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("rina"));
  world->scheduler->fire(kCustomerDebounce);
  // Both requests of the first opening have to be at the service before the dialog closes, or
  // there would be no late answers to test.
  ASSERT_TRUE(spinUntil([&] { return searches().size() >= 2; }));
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  EXPECT_EQ(world->scheduler->pending(kCustomerDebounce), 0);
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "answered into the next opening" : "answered while closed");
    if (reopened) {
      // Becomes null if the dialog is deleted. Comparing addresses alone would not do, as a new
      // dialog could be given the old one's address.
      const QPointer<CustomerDialog> kept(dialog);
      CustomerDialog* again = open();
      ASSERT_TRUE(kept);
      EXPECT_EQ(again, dialog);
      EXPECT_EQ(window->findChildren<CustomerDialog*>().size(), 1u);
      EXPECT_TRUE(dialog->queryField()->text().isEmpty());
      EXPECT_TRUE(dialog->search().query().isEmpty());
      EXPECT_EQ(QApplication::focusWidget(), dialog->queryField());
      // Two requests from the first opening and the new recent list. The release comes after this,
      // so the old answers arrive while the dialog is open for the second time.
      ASSERT_TRUE(spinUntil([&] { return searches().size() == 3; })) << "its own recent customers";
      release->store(true);
    }
    // The condition is never true, so this simply keeps events running for 200 ms.
    spinUntil([] { return false; }, 200ms);
  }
  // The count goes up before the answer is sent, so three answered does not yet mean three
  // received; the wait after it gives the answers time to reach the dialog.
  ASSERT_TRUE(spinUntil([&] { return answered->load() == 3; }));
  spinUntil([] { return false; }, 200ms);
  EXPECT_FALSE(dialog->search().searchMode());
  EXPECT_EQ(dialog->rowCount(), 2) << "the recent customers, not the last opening's search";
  EXPECT_FALSE(cart().customer.has_value());
  EXPECT_FALSE(cart().newCustomer.has_value());
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(spinUntil([&] { return closed(); }));
}

// Here the timer is still pending when the dialog closes, unlike in the test above, where it had
// already run.
TEST_F(CustomerDialogTest, AClosedDialogsDebounceNeverFires) {
  service.on("GET", kCustomersPath, FakeAnswer::json(Json::array()));
  CustomerDialog* dialog = open();
  customerTypes(dialog->queryField(), QStringLiteral("rina"));
  EXPECT_EQ(world->scheduler->pending(kCustomerDebounce), 1);
  dialog->reject();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  drainEvents();
  EXPECT_EQ(world->scheduler->pending(kCustomerDebounce), 0) << "cancelled with the dialog";
}

}  // namespace
// The window's dialog made ahead of the first tap looks nothing up until it opens, and then opens
// as any later opening does: the recent customers, the focus, a pick that reaches the bill.
TEST_F(CustomerDialogTest, ADialogMadeAheadLooksUpNothingUntilItOpens) {
  service.on("GET", kCustomersPath, FakeAnswer::json(customersJson(2)));
  // The dialog may not be ready when this returns, so the test waits until one is kept for the
  // window and has been readied.
  prepareCustomerDialog(window.get(), *world->container);
  ASSERT_TRUE(spinUntil([&] {
    const CustomerDialog* ahead = keptOf<CustomerDialog>(window.get());
    return ahead != nullptr && ahead->readied();
  }));
  CustomerDialog* ahead = keptOf<CustomerDialog>(window.get());
  EXPECT_FALSE(ahead->isVisible());
  EXPECT_TRUE(searches().empty()) << "made ahead, it asks for nothing";
  CustomerDialog* dialog = open();
  EXPECT_EQ(dialog, ahead) << "the first opening shows the one made ahead";
  ASSERT_TRUE(spinUntil([&] { return dialog->rowCount() == 2; }));
  // One request for the recent customers, sent by the opening; being made ahead must not add a
  // second.
  EXPECT_EQ(searches(), std::vector<std::string>{""});
  EXPECT_TRUE(dialog->queryField()->hasFocus());
  dialog->rowAt(1)->click();
  ASSERT_TRUE(spinUntil([&] { return closed(); }));
  ASSERT_TRUE(cart().customer.has_value());
  // Still one dialog after making ahead, opening and closing: the opening took over the kept one
  // and closing did not delete it.
  EXPECT_EQ(window->findChildren<CustomerDialog*>().size(), 1) << "kept for the next opening";
}

}  // namespace ivrelt
