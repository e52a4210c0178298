// The dues screens and dialogs over the fake service: what the list asks for, one key per opened
// dialog over retried writes, what a recorded write refetches, and a statement of every page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <chrono>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_rows.h"
#include "core/ui/list_frame.h"
#include "core/ui/table_model.h"
#include "dues_rig.h"
#include "features/dues/model/due_statement.h"
#include "features/dues/model/dues_providers.h"
#include "features/dues/ui/due_dialogs.h"
#include "features/dues/ui/due_ledger_screen.h"
#include "features/dues/ui/dues_screen.h"
#include "features/ledgers/public/party_ledger_panel.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kDuesPath[] = "/api/v1/app/pos/dues";
constexpr char kLedgerPath[] = "/api/v1/app/pos/dues/c1";
constexpr char kStatementPath[] = "/api/v1/app/pos/dues/c1/statement";
constexpr char kPayPath[] = "/api/v1/app/pos/dues/c1/payments";
constexpr char kAdjustPath[] = "/api/v1/app/pos/dues/c1/adjust";

// The id has to stay c1, the customer in the paths above.
Json karimJson(const std::string& balance = "1250.00") {
  return test::dueCustomerJson("c1", "Karim", "01711000000", balance);
}

// Polls, because a dialog need not be up as soon as the click returns, and gives null if none
// shows in time, so callers assert on the result. Hidden dialogs are passed over: one closed
// earlier may still be a child of the window when the next one opens.
template <class Dialog>
Dialog* shownDueDialog(QWidget& window) {
  Dialog* found = nullptr;
  spinUntil([&] {
    for (Dialog* d : window.findChildren<Dialog*>())
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

// A ledger screen for c1 with both of its reads answered: the due ledger without entries and the
// party statement. A test that needs other pages sets the ledger path again before open().
struct LedgerRig {
  explicit LedgerRig(PosContext context = test::dueContext(true)) : rig(std::move(context)) {
    rig.rig.service.on("GET", kLedgerPath, FakeAnswer::json(test::dueLedgerJson(karimJson(), Json::array(), 0)));
    rig.rig.service.on("GET", kStatementPath, FakeAnswer::json(test::partyLedgerJson()));
  }
  // Returns once the first statement request has reached the service, which is earlier than its
  // answer reaching the screen. Tests therefore still wait for the button they need. The callback
  // keeps a pointer to this rig, so the rig must not move or go before the screen.
  DueLedgerScreen* open() {
    ProviderContainer& c = rig.start();
    auto* screen = new DueLedgerScreen(
        c, QStringLiteral("c1"), [this](const QString& to) { opened.push_back(to); }, &rig.window);
    screen->resize(rig.window.size());
    screen->show();
    EXPECT_TRUE(spinUntil([&] { return rig.requests("GET", kStatementPath).size() == 1; }));
    return screen;
  }
  // Tests take this count before an action and compare it afterwards to see a refetch.
  std::size_t reads(const char* path) const { return rig.requests("GET", path).size(); }

  test::DuesRig rig;
  std::vector<QString> opened;
};

// Follows one list through its filter, its search and its keyboard, counting requests at each step
// so that an extra one fails as surely as an absent one.
TEST(DuesScreenTest, TheListAsksForWhatTheFilterSaysAndARowOpensTheLedger) {
  test::DuesRig rig;
  // One row but a total of 41: at 20 to a page that is two full pages and one entry more, hence
  // the 3 pages expected below.
  rig.rig.service.on("GET", kDuesPath,
                     FakeAnswer::json(test::duePageJson(Json::array({karimJson()}), 41, "1250.00", 1)));
  ProviderContainer& c = rig.start();
  std::vector<QString> opened;
  auto* screen = new DuesScreen(
      c, [&](const QString& to) { opened.push_back(to); }, &rig.window);
  screen->show();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  EXPECT_EQ(rig.requests("GET", kDuesPath).back().query, "page=1&limit=20&sortOrder=desc");
  EXPECT_EQ(screen->frame()->view().pages, 3);
  // The second segment adds all=true to the query; the first sends no such key.
  screen->segments()->buttons()[1]->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", kDuesPath).size() == 2; }));
  EXPECT_EQ(rig.requests("GET", kDuesPath).back().query, "all=true&page=1&limit=20&sortOrder=desc");

  // Quick typing sends one request after the pause; blanks send none.
  screen->searchField()->setText(QStringLiteral("ka"));
  // The clock has not moved since the text before it, so "ka" never goes out. The blanks around
  // the word are gone from the query below.
  screen->searchField()->setText(QStringLiteral(" karim "));
  // The pause is 300 ms: nothing may be sent at 299, and the one millisecond more sends the
  // search. The clock is the fake one, so no real time passes.
  rig.screenClock->advance(std::chrono::milliseconds(299));
  EXPECT_EQ(rig.requests("GET", kDuesPath).size(), 2u);
  rig.screenClock->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", kDuesPath).size() == 3; }));
  EXPECT_EQ(rig.requests("GET", kDuesPath).back().query, "q=karim&all=true&page=1&limit=20&sortOrder=desc");
  // Blanks are no search: back on the page already asked for, which the kept family still has.
  screen->searchField()->setText(QStringLiteral("   "));
  rig.screenClock->advance(std::chrono::milliseconds(300));
  // No request will come to wait for, so the wait is on the filter itself. The count then stays at
  // 3: the first page, the page with all=true and the search for karim.
  ASSERT_TRUE(spinUntil([&] { return screen->filter().q.isEmpty(); }));
  EXPECT_EQ(rig.requests("GET", kDuesPath).size(), 3u);

  // The filter changes before the rows need be back, and index(0, 0) is only valid once there is a
  // row.
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  screen->frame()->table()->setFocus();
  screen->frame()->table()->setCurrentIndex(screen->rows()->index(0, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The event is delivered within this call, so the opened path can be checked right after it
  // without waiting.
  QCoreApplication::sendEvent(screen->frame()->table(), &enter);
  ASSERT_EQ(opened, std::vector<QString>{QStringLiteral("/pos/dues/c1")});
}

// Three presses meet 503, 500 and then success. The dialog must stay open over the first two with
// its key and body unchanged, and close on the third.
TEST(DuesScreenTest, APaymentKeepsOneKeyOverRetriesRefetchesAndANewOpeningMakesANewKey) {
  LedgerRig page;
  page.rig.rig.service.onSequence(
      "POST", kPayPath,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 503), FakeAnswer::json(Json{{"message", "Oops"}}, 500),
       FakeAnswer::json(Json{{"dueBalance", "750.00"}})});
  DueLedgerScreen* screen = page.open();
  // open() waited for a request only, so the button may still be hidden at this point.
  ASSERT_TRUE(spinUntil([&] { return !screen->receiveButton()->isHidden(); }));
  // Both counts are taken before the payment, so that growth later on can be put down to it.
  const std::size_t ledgerReads = page.reads(kLedgerPath);
  const std::size_t statementReads = page.reads(kStatementPath);
  screen->receiveButton()->click();
  auto* dialog = shownDueDialog<DuePaymentDialog>(page.rig.window);
  ASSERT_NE(dialog, nullptr);
  // Closing may delete the dialog; the QPointer then turns null where the plain pointer would
  // dangle.
  QPointer<DuePaymentDialog> first(dialog);
  EXPECT_EQ(dialog->form().method, api::DuePaymentInputDtoMethod::cash) << "a drawer is open";
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled()) << "nothing typed";
  dialog->amountRow()->input()->insert(QStringLiteral("500"));
  BusyButton* receive = dialog->tail()->actionButton();
  ASSERT_TRUE(receive->isEnabled());
  // Each press must have produced its own request and come to an end before the next. The dialog
  // is tested before the button because the button belongs to it and may be gone after the third
  // press.
  for (std::size_t press = 1; press <= 3; ++press) {
    receive->click();
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kPayPath).size() == press && (!first || !receive->busy()); }));
  }
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kPayPath);
  // An absent header becomes an empty string, which the next check refuses; without that check
  // three absent keys would pass as equal.
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_FALSE(key.empty());
  for (const FakeRequest& p : posts) {
    EXPECT_EQ(p.header("idempotency-key"), key);
    // The body is compared as text, so the order of its keys and the form 500.0 count too. The
    // register is r1, the one with the open session.
    EXPECT_EQ(p.body, R"({"amount":500.0,"method":"CASH","registerId":"r1"})");
  }
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  // Asks for more reads than before and not for an exact number, as both reads must happen but how
  // often is not the point here.
  ASSERT_TRUE(spinUntil([&] {
    return page.reads(kLedgerPath) > ledgerReads && page.reads(kStatementPath) > statementReads;
  })) << "the due ledger and the statement are fetched again";

  screen->receiveButton()->click();
  auto* again = shownDueDialog<DuePaymentDialog>(page.rig.window);
  ASSERT_NE(again, nullptr);
  // The key can be read from the dialog before anything is sent, so no fourth payment is needed to
  // compare it.
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  again->reject();
}

// The first answer, 504, leaves it open whether the payment was recorded. The second, 422 with
// IDEMPOTENCY_KEY_REUSED, shows that the service already knows the key, and the dialog has to
// treat that as a payment made and not as an error to show.
TEST(DuesScreenTest, APaymentTheServiceAlreadyHoldsIsLookedUpAndCloses) {
  LedgerRig page;
  page.rig.rig.service.onSequence("POST", kPayPath,
                                  {FakeAnswer::json(Json{{"message", "Busy"}}, 504),
                                   FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"}}, 422)});
  DueLedgerScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return !screen->receiveButton()->isHidden(); }));
  screen->receiveButton()->click();
  auto* dialog = shownDueDialog<DuePaymentDialog>(page.rig.window);
  ASSERT_NE(dialog, nullptr);
  QPointer<DuePaymentDialog> shown(dialog);
  dialog->amountRow()->input()->insert(QStringLiteral("500"));
  BusyButton* receive = dialog->tail()->actionButton();
  receive->click();
  // Waiting for the button to be idle again makes sure the 504 has been handled before the frozen
  // state is checked.
  ASSERT_TRUE(spinUntil([&] { return page.rig.requests("POST", kPayPath).size() == 1 && !receive->busy(); }));
  EXPECT_TRUE(dialog->frozen()) << "the outcome is unknown: the same bytes go again";
  // Counted after the first answer, so only a read caused by the second press can raise it.
  const std::size_t ledgerReads = page.reads(kLedgerPath);
  receive->click();
  ASSERT_TRUE(spinUntil([&] { return shown.isNull() || !shown->isVisible(); }))
      << "already recorded: the dialog closes as after a payment";
  // Checked without waiting: the look-up must already have reached the service when the dialog
  // goes.
  EXPECT_GE(page.reads(kLedgerPath), ledgerReads + 1) << "the balance is looked up";
}

// The same promises as for a payment, with one failed answer before the successful one. An
// adjustment has a required reason and goes to its own path.
TEST(DuesScreenTest, AnAdjustmentKeepsOneKeyOverRetriesRefetchesAndANewOpeningMakesANewKey) {
  LedgerRig page;
  page.rig.rig.service.onSequence(
      "POST", kAdjustPath,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 502), FakeAnswer::json(Json{{"dueBalance", "750.00"}})});
  DueLedgerScreen* screen = page.open();
  ASSERT_TRUE(spinUntil([&] { return !screen->adjustButton()->isHidden(); }));
  const std::size_t ledgerReads = page.reads(kLedgerPath);
  const std::size_t statementReads = page.reads(kStatementPath);
  screen->adjustButton()->click();
  auto* dialog = shownDueDialog<DueAdjustDialog>(page.rig.window);
  ASSERT_NE(dialog, nullptr);
  QPointer<DueAdjustDialog> first(dialog);
  dialog->amountRow()->input()->insert(QStringLiteral("500"));
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled()) << "a reason is needed";
  dialog->reasonRow()->input()->insert(QStringLiteral("Counted twice"));
  BusyButton* save = dialog->tail()->actionButton();
  ASSERT_TRUE(save->isEnabled());
  // Two presses for the two answers: 502 keeps the dialog open, the second closes it.
  for (std::size_t press = 1; press <= 2; ++press) {
    save->click();
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kAdjustPath).size() == press && (!first || !save->busy()); }));
  }
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kAdjustPath);
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_FALSE(key.empty());
  for (const FakeRequest& p : posts) {
    EXPECT_EQ(p.header("idempotency-key"), key) << "a retry after a lost answer moves the balance once";
    // The 500 typed is sent as -500 when nothing else in the dialog is touched, so it lowers the
    // due: 1250.00 - 500 is the 750.00 the service answers.
    EXPECT_EQ(p.body, R"({"amount":-500,"note":"Counted twice"})");
  }
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  ASSERT_TRUE(
      spinUntil([&] { return page.reads(kLedgerPath) > ledgerReads && page.reads(kStatementPath) > statementReads; }));
  screen->adjustButton()->click();
  auto* again = shownDueDialog<DueAdjustDialog>(page.rig.window);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  again->reject();
}

// Pages of `size` entries out of `total`, by the "page" asked for.
test::FakeHandler ledgerPages(Json customer, int total, int size) {
  // Captured by value, since the handler runs long after this function has returned.
  return [customer, total, size](const FakeRequest& r) {
    int page = 1;
    const std::string q = r.query;
    // A query without a page means the first one. The 5 skips "page=" and stoi stops at the first
    // character that is no digit, so "page=2&limit=20" gives 2.
    if (const auto at = q.find("page="); at != std::string::npos) page = std::stoi(q.substr(at + 5));
    Json data = Json::array();
    // Entries are numbered across pages from 0: page 2 of 30 at 20 a page holds e20 to e29. A page
    // past the end holds none.
    for (int i = (page - 1) * size; i < std::min(total, page * size); ++i)
      data.push_back(test::dueEntryJson(i, i % 3 ? "PAYMENT" : "CHARGE", "10.00", "100.00"));
    return FakeAnswer::json(test::dueLedgerJson(customer, data, total, page, size));
  };
}

// Each case gets its own rig, so its request count starts at zero.
TEST(DuesScreenTest, TheStatementHoldsEveryPageUpToItsCapAndSaysWhatIsLeftOut) {
  struct Case {
    const char* name;
    int total;
    int size;
    std::size_t printed;
    qint64 leftOut;
    std::size_t requests;
  };
  // In the last case two pages of 1000 reach the cap of 2000: the third page is not asked for, and
  // 2300 - 2000 = 300 entries are reported as left out.
  const Case cases[] = {
      {"one page", 15, 20, 15, 0, 1},
      {"two pages", 30, 20, 30, 0, 2},
      {"beyond the cap", 2300, 1000, 2000, 300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DuesRig rig;
    rig.rig.service.on("GET", kLedgerPath, ledgerPages(karimJson(), c.total, c.size));
    ProviderContainer& container = rig.start();
    const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
    // The first page is read here and handed over, as a screen that already shows it would do. The
    // request counts include this read, so collecting a one-page ledger must send nothing more.
    const api::DueLedgerDto first = test::run(client->appPosDueLedger(QStringLiteral("c1"), QStringLiteral("1")));
    const DueStatement statement = test::run(collectDueStatement(client, first));
    EXPECT_EQ(statement.ledger.data.size(), c.printed);
    EXPECT_EQ(statement.leftOut, c.leftOut);
    EXPECT_EQ(rig.requests("GET", kLedgerPath).size(), c.requests);
    // Ids count from 0, so 2000 printed entries have to end with e1999; a page taken twice or out
    // of order would end elsewhere.
    EXPECT_EQ(statement.ledger.data.back().id, QStringLiteral("e%1").arg(c.printed - 1));
  }
}

// Prints from the open screen, with 30 entries in pages of 20, so that the statement needs one
// page more than the screen has loaded.
TEST(DuesScreenTest, PrintingFetchesTheSecondPageAndNamesTheJobByThePhone) {
  struct Case {
    const char* name;
    std::optional<std::string> phone;
    const char* job;
  };
  // Without a phone the job name keeps the blank after "Due".
  const Case cases[] = {{"a phone", "01711000000", "Due 01711000000"}, {"no phone", std::nullopt, "Due "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerRig page;
    // Takes the place of the empty ledger the rig set up, and has to be in place before open()
    // reads it.
    page.rig.rig.service.on("GET", kLedgerPath,
                            ledgerPages(test::dueCustomerJson("c1", "Karim", c.phone, "1250.00"), 30, 20));
    DueLedgerScreen* screen = page.open();
    ASSERT_TRUE(spinUntil([&] { return screen->printButton()->isVisible(); }));
    screen->printButton()->click();
    // Waits for the job and also for the button to be idle, so the whole print action is over
    // before the requests are counted.
    ASSERT_TRUE(spinUntil([&] { return page.rig.printing->jobs.size() == 1 && !screen->printButton()->busy(); }));
    EXPECT_EQ(page.rig.printing->jobs[0].jobName.toStdString(), c.job);
    EXPECT_TRUE(page.rig.printing->jobs[0].pdf.startsWith("%PDF-"));
    const std::vector<FakeRequest> reads = page.rig.requests("GET", kLedgerPath);
    // The first read is the screen's own and the second the print's, which goes straight to page 2
    // without reading page 1 again.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].query, "page=2");
  }
}

}  // namespace
}  // namespace ivrelt
