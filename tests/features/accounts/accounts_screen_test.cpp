// The accounts page over the fake service on a fake clock: what it asks for by access, the kept
// periods, refresh, the report buttons and their waits, the payout's one write per opening and
// the reversal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "accounts_rig.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/ui/money_panels.h"
#include "features/accounts/ui/pdf_panels.h"
#include "net/net_test_support.h"

namespace ivrelt {
namespace {

using test::acctPath;
using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;
using namespace std::chrono_literals;

// Finds a descendant by object name but skips hidden ones, so a widget on a tab that is not
// showing does not count. Null means there is no such widget or none of them is visible, which the
// tests use to prove that a button is absent.
template <class W>
W* shownChild(QWidget& root, const char* name) {
  for (W* widget : root.findChildren<W*>(QString::fromLatin1(name)))
    if (widget->isVisible()) return widget;
  return nullptr;
}

// Dialogs are windows of their own, so they are searched among the application's top-level
// widgets. The visibility test matters after a close: a dialog that is hidden but not yet deleted
// reads as gone.
template <class W>
W* topLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<W*>(widget); found && found->isVisible()) return found;
  return nullptr;
}

// Compares the whole list of accounting requests, not just the presence of one, so an overview or
// money-accounts request made without the right to read would fail it. Events are drained first to
// give a late request its chance to show.
TEST(AccountsScreen, WithoutAccountsReadOnlyTheSetupIsAsked) {
  test::AccountsRig r({"orders.read"});
  r.open();
  ASSERT_TRUE(spinUntil([&] { return shownChild<QWidget>(r.window, "accountsForbidden") != nullptr; }));
  ASSERT_TRUE(spinUntil([&] { return !r.requests("GET", acctPath("setup")).empty(); }));
  test::drainEvents();
  EXPECT_EQ(r.accountingPaths(), std::vector<std::string>{"GET " + acctPath("setup")});
}

// Follows figures that are kept per tab and period. A period seen for the first time shows loading
// and asks the service; going back to one already loaded shows content in the same call, with no
// new request. The report button then takes its days from the figures on the page, not from
// today's date.
TEST(AccountsScreen, KeptPeriodsAnswerAtOnceAndThePdfAsksForTheShownDays) {
  test::AccountsRig r;
  // Answers from the request's own query, so each period gets figures for the days it asked for.
  r.rig.service.on("GET", acctPath("profit-and-loss"), [](const FakeRequest& request) {
    return FakeAnswer::json(test::acctPnlJson("echo", request.query));
  });
  r.rig.service.on("GET", acctPath("vat"), FakeAnswer::json(test::acctVatJson("2025-03-01", "2025-03-15")));
  r.rig.service.on("POST", acctPath("report-jobs"), FakeAnswer::json(test::acctJobJson("j-1", "FAILED")));
  AccountsScreen* screen = r.open();
  const auto pnlQueries = [&] {
    std::vector<std::string> out;
    for (const FakeRequest& request : r.requests("GET", acctPath("profit-and-loss"))) out.push_back(request.query);
    return out;
  };
  screen->selectTab(AccountsTab::pnl);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  screen->selectPeriod(AccountsPeriod::lastMonth);
  // Checked right after the call, before events run: last month has no kept figures yet, so the
  // tab has to say it is loading.
  EXPECT_EQ(screen->shown(), TabShows::loading);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  screen->selectPeriod(AccountsPeriod::thisMonth);
  // No spinUntil here on purpose: waiting would also pass if the page had loaded the month again.
  EXPECT_EQ(screen->shown(), TabShows::content);
  screen->selectTab(AccountsTab::vat);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  screen->selectTab(AccountsTab::pnl);
  EXPECT_EQ(screen->shown(), TabShows::content);
  test::drainEvents();
  // Three period choices and a return to the tab make only two requests: 1 to 15 March, up to the
  // rig's day, and the whole of February.
  EXPECT_EQ(pnlQueries(), (std::vector<std::string>{"from=2025-03-01&to=2025-03-15", "from=2025-02-01&to=2025-02-28"}));
  ASSERT_EQ(r.requests("GET", acctPath("vat")).size(), 1u);
  EXPECT_EQ(r.requests("GET", acctPath("vat"))[0].query, "from=2025-03-01&to=2025-03-15");

  // Past midnight the kept figures are still March's: their report asks for March's days.
  *r.today = QDate(2025, 4, 1);
  auto* pdf = shownChild<BusyButton>(r.window, "pnlPdf");
  ASSERT_NE(pdf, nullptr);
  pdf->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", acctPath("report-jobs")).empty(); }));
  EXPECT_EQ(Json::parse(r.requests("POST", acctPath("report-jobs"))[0].body),
            (Json{{"report", "profit-and-loss"}, {"from", "2025-03-01"}, {"to", "2025-03-15"}}));
  // A failed job says why in its own words.
  EXPECT_TRUE(spinUntil([&] { return r.shownMessage() == QStringLiteral("The books are being rebuilt"); }));
}

// A refresh that fails must leave the loaded figures in place and show no message. The overview
// answers normally for the first load, and its answer is swapped for a 500 only once content is
// shown.
TEST(AccountsScreen, RefreshKeepsTheFiguresAndAFailedOneSaysNothing) {
  test::AccountsRig r;
  AccountsScreen* screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  r.rig.service.on("GET", acctPath("overview"), FakeAnswer::json({{"message", "down"}}, 500));
  screen->refresh();
  EXPECT_EQ(screen->shown(), TabShows::content);
  // The request has to be seen first: isLoading() alone could be false simply because the refresh
  // had not begun. Only when both waits are over is the failure known to have reached the
  // provider.
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", acctPath("overview")).size() >= 2; }));
  ASSERT_TRUE(spinUntil([&] { return !r.rig.container->read(accountsOverviewProvider).isLoading(); }));
  test::drainEvents();
  EXPECT_EQ(screen->shown(), TabShows::content);
  EXPECT_EQ(r.shownMessage(), QString());
  // The currency is not asked again.
  EXPECT_EQ(r.requests("GET", acctPath("setup")).size(), 1u);
}

// With nothing loaded before, a failure has no figures to fall back on, so the tab shows a problem
// instead. The sequence gives a 500 and then a good overview, so content can appear only after a
// second request.
TEST(AccountsScreen, AFirstLoadThatFailsOffersARetryOfItsOwnProvider) {
  test::AccountsRig r;
  r.rig.service.onSequence("GET", acctPath("overview"),
                           {FakeAnswer::json({{"message", "down"}}, 500), FakeAnswer::json(test::acctOverviewJson())});
  AccountsScreen* screen = r.open();
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::problem; }));
  auto* retry = shownChild<QPushButton>(r.window, "errorRetry");
  // When no visible button has the object name, the visible one with the retry text is taken
  // instead.
  if (retry == nullptr) {
    for (QPushButton* button : r.window.findChildren<QPushButton*>())
      if (button->isVisible() && button->text() == QStringLiteral("Try again")) retry = button;
  }
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
}

// Stands in for the real invalidator and only writes names down. Both overloads push to one list,
// so the order between single providers and families can be checked as well.
struct RecordingInvalidator final : Invalidator {
  void invalidate(const ProviderHandle& provider) override { names.push_back(provider.name()); }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name()); }
  std::vector<std::string> names;
};

// Calls refreshAccounts() directly, without a page or a service. The exact list pins the order and
// also proves that no setup provider, the source of the base currency, is in it; a provider added
// to the refresh has to be added here too.
TEST(AccountsScreen, RefreshGoesInTheScreensOrderWithoutTheCurrency) {
  RecordingInvalidator invalidator;
  refreshAccounts(invalidator);
  EXPECT_EQ(invalidator.names,
            (std::vector<std::string>{"accountsOverviewProvider", "accountsPnlProvider", "accountsCouriersProvider",
                                      "accountsTransfersProvider", "accountsMoneyAccountsProvider",
                                      "accountsBalanceSheetProvider", "accountsAgingProvider", "accountsVatProvider",
                                      "accountsJobsProvider"}));
}

// The page with a balance sheet as of 15 March, an empty job list and a download for job j-1. The
// answers are registered before open(), as the page may ask from then on. Each test adds its own
// answer for the POST that starts a job, since that decides the path taken.
struct PdfRig {
  PdfRig() {
    r.rig.service.on("GET", acctPath("balance-sheet"), FakeAnswer::json(test::acctBalanceSheetJson("2025-03-15")));
    r.rig.service.on("GET", acctPath("report-jobs"), FakeAnswer::json(Json::array()));
    r.rig.service.on("GET", acctPath("report-jobs/j-1/download"),
                     FakeAnswer::text(test::acctPdfBytes(), 200, "application/pdf"));
    screen = r.open();
  }
  void openBalanceSheet() {
    screen->selectTab(AccountsTab::balanceSheet);
    ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  }
  // Counts only the status checks of j-1: the match is on the whole path, so the list above it and
  // the download below it are left out.
  size_t jobGets() const { return r.requests("GET", acctPath("report-jobs/j-1")).size(); }
  test::AccountsRig r;
  AccountsScreen* screen = nullptr;
};

// The POST already answers SUCCEEDED, so the menu must open with no status check at all. Saving
// then goes through the recorded file dialog to a real file in a temporary directory, whose bytes
// are compared with the service's.
TEST(AccountsPdf, AJobDoneAtOnceOpensTheMenuWithoutAskingAgain) {
  PdfRig p;
  p.r.rig.service.on("POST", acctPath("report-jobs"), FakeAnswer::json(test::acctJobJson("j-1", "SUCCEEDED")));
  p.openBalanceSheet();
  shownChild<BusyButton>(p.r.window, "balancePdf")->click();
  PdfMenuDialog* menu = nullptr;
  // The assignment inside the condition keeps the dialog that ended the wait, so the test goes on
  // with that same one.
  ASSERT_TRUE(spinUntil([&] { return (menu = topLevel<PdfMenuDialog>()) != nullptr; }));
  EXPECT_EQ(p.jobGets(), 0u);
  EXPECT_EQ(Json::parse(p.r.requests("POST", acctPath("report-jobs"))[0].body),
            (Json{{"report", "balance-sheet"}, {"asOf", "2025-03-15"}}));

  // Save: the place first, then the download, written whole.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
  p.r.dialogs->answer = path;
  menu->findChild<QPushButton*>(QStringLiteral("pdfSave"))->click();
  ASSERT_TRUE(spinUntil([&] { return p.r.shownMessage() == QStringLiteral("Saved to ") + path; }));
  ASSERT_EQ(p.r.dialogs->asked.size(), 1u);
  EXPECT_EQ(p.r.dialogs->asked[0].suggestedName, QStringLiteral("balance-sheet-2025-03-15.pdf"));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), test::acctPdfBytes());
  // The button stays busy through the save, so its release is waited for rather than checked at
  // once.
  EXPECT_TRUE(spinUntil([&] { return !shownChild<BusyButton>(p.r.window, "balancePdf")->busy(); }));
}

// One button is used twice. The first round cancels the save and must free the button without
// fetching the file; the second prints, which shows that a cancelled round leaves the button
// usable.
TEST(AccountsPdf, ACancelledSaveDownloadsNothingAndPrintHandsTheBytesOn) {
  PdfRig p;
  p.r.rig.service.on("POST", acctPath("report-jobs"), FakeAnswer::json(test::acctJobJson("j-1", "SUCCEEDED")));
  p.openBalanceSheet();
  BusyButton* button = shownChild<BusyButton>(p.r.window, "balancePdf");
  button->click();
  PdfMenuDialog* menu = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (menu = topLevel<PdfMenuDialog>()) != nullptr; }));
  // An empty answer is how the fake reports that the user closed the dialog without choosing a
  // place.
  p.r.dialogs->answer.reset();
  menu->findChild<QPushButton*>(QStringLiteral("pdfSave"))->click();
  ASSERT_TRUE(spinUntil([&] { return !button->busy(); }));
  EXPECT_EQ(p.r.dialogs->asked.size(), 1u);
  EXPECT_TRUE(p.r.requests("GET", acctPath("report-jobs/j-1/download")).empty());

  button->click();
  // The job is posted again and a new menu opens. The first menu is no longer visible, so
  // topLevel() cannot return it here.
  ASSERT_TRUE(spinUntil([&] { return (menu = topLevel<PdfMenuDialog>()) != nullptr; }));
  menu->findChild<QPushButton*>(QStringLiteral("pdfPrint"))->click();
  ASSERT_TRUE(spinUntil([&] { return p.r.printing->jobs.size() == 1; }));
  // The print job must ask for the system's print dialog and carries the same name as the
  // suggested file.
  EXPECT_TRUE(p.r.printing->jobs[0].dialog);
  EXPECT_EQ(p.r.printing->jobs[0].jobName, QStringLiteral("balance-sheet-2025-03-15.pdf"));
  EXPECT_EQ(p.r.printing->jobs[0].pdf.toStdString(), test::acctPdfBytes());
}

// Runs the whole wait on the fake clock. Each round moves it by 2 s and expects exactly one more
// status check: round 45 lands on 90 s, which is not yet past the limit, and round 46 on 92 s,
// where the page gives up with a message and no menu.
TEST(AccountsPdf, AQueuedJobIsAskedEveryTwoSecondsUntilNinetyHavePassed) {
  PdfRig p;
  p.r.rig.service.on("POST", acctPath("report-jobs"), FakeAnswer::json(test::acctJobJson("j-1", "QUEUED")));
  p.r.rig.service.on("GET", acctPath("report-jobs/j-1"), FakeAnswer::json(test::acctJobJson("j-1", "RUNNING")));
  p.openBalanceSheet();
  shownChild<BusyButton>(p.r.window, "balancePdf")->click();
  // Checks at 0, 2, ... 90 s go on; the answer at 92 s is the first after 90 s.
  for (size_t asked = 1; asked <= 46; ++asked) {
    // The next timer must be set before the clock moves. Advancing earlier would start its 2 s
    // from the later time, and the round would see no check.
    ASSERT_TRUE(spinUntil([&] { return p.r.clock->pending() > 0; })) << asked;
    EXPECT_EQ(p.jobGets(), asked - 1);
    EXPECT_EQ(p.r.shownMessage(), QString());
    p.r.clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(spinUntil([&] { return p.jobGets() == asked; })) << asked;
  }
  ASSERT_TRUE(spinUntil([&] { return p.r.shownMessage() == QStringLiteral("Your PDF is being made"); }));
  // No timer may be left once the wait is given up, or the checks would go on behind the message.
  EXPECT_EQ(p.r.clock->pending(), 0);
  EXPECT_EQ(p.jobGets(), 46u);
  EXPECT_EQ(topLevel<PdfMenuDialog>(), nullptr);
}

// The job list is read when the tab opens, again after the POST, and once more 6 s later. The
// clock moves by 5999 ms and then by 1 ms, so a reload that comes early fails the first check and
// one that comes late fails the second.
TEST(AccountsPdf, TheNamedButtonReloadsTheJobsAtOnceAndAfterSixSeconds) {
  PdfRig p;
  p.r.rig.service.on("POST", acctPath("report-jobs"), FakeAnswer::json(test::acctJobJson("j-1", "QUEUED")));
  const auto lists = [&] { return p.r.requests("GET", acctPath("report-jobs")).size(); };
  p.screen->selectTab(AccountsTab::pdf);
  ASSERT_TRUE(spinUntil([&] { return p.screen->shown() == TabShows::content && lists() == 1; }));
  shownChild<BusyButton>(p.r.window, "pdfNamed2")->click();
  ASSERT_TRUE(spinUntil([&] { return lists() == 2; }));
  EXPECT_EQ(Json::parse(p.r.requests("POST", acctPath("report-jobs"))[0].body),
            (Json{{"report", "receivables"}, {"asOf", "2025-03-15"}}));
  EXPECT_TRUE(spinUntil([&] { return p.r.shownMessage() == QStringLiteral("Your PDF is being made"); }));
  p.r.clock->advance(std::chrono::milliseconds(5999));
  test::drainEvents();
  EXPECT_EQ(lists(), 2u);
  p.r.clock->advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(spinUntil([&] { return lists() == 3; }));
}

// Pathao's two parcels on the couriers tab and its payout dialog open, the bank chosen. With
// `shortTimeOut` the page's client waits 1 s for an answer, so a silent service reads as a
// time-out within the test.
struct PayoutRun {
  explicit PayoutRun(bool shortTimeOut = false) {
    Json parcels = Json::array({test::acctParcelJson("sh-01", "100.10"), test::acctParcelJson("sh-02", "200.20")});
    // Registered before open(). The two parcels add up to 100.10 + 200.20 = 300.30, the amount the
    // dialog starts with.
    r.rig.service.on("GET", acctPath("couriers"),
                     FakeAnswer::json(Json::array({test::acctCourierJson("pathao", "Pathao", parcels)})));
    std::vector<Override> extra;
    if (shortTimeOut) {
      // The override replaces the app's client as a whole, so the idempotency interceptor has to
      // be put on this one as well.
      auto http = net::testing::makeClient(r.rig.service.baseUrl(), net::HttpTimeouts{5s, 5s, 1s});
      http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
      extra.push_back(override(apiProvider, std::make_shared<api::AppClient>(http)));
    }
    screen = r.open(std::move(extra));
  }

  // Returns null when no dialog appears, so callers assert on it before use. The wait for three
  // accounts is needed because they come from the service, and an index set on an empty list would
  // choose nothing.
  PayoutDialog* open() {
    screen->selectTab(AccountsTab::couriers);
    EXPECT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
    shownChild<QPushButton>(r.window, "recordPayout")->click();
    PayoutDialog* dialog = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (dialog = topLevel<PayoutDialog>()) != nullptr; }));
    if (dialog == nullptr) return nullptr;
    EXPECT_TRUE(spinUntil([&] { return dialog->accounts()->count() == 3; }));
    dialog->accounts()->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
    // signal is sent by hand.
    emit dialog->accounts()->activated(0);
    return dialog;
  }

  // Presses the dialog's button and waits for its answer.
  static void press(PayoutDialog* dialog) {
    // A payout that succeeds closes the dialog and may delete it during the wait; the QPointer
    // then turns null instead of dangling. The wait ends when the dialog is gone, hidden or no
    // longer busy, and the caller checks which it was.
    QPointer<PayoutDialog> shown(dialog);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    spinUntil([&] { return !shown || !shown->isVisible() || !shown->saveButton()->busy(); });
  }

  std::vector<FakeRequest> posts() const { return r.requests("POST", acctPath("courier-settlements")); }

  test::AccountsRig r;
  AccountsScreen* screen = nullptr;
};

// As a user types: textEdited, which the draft follows, replacing what is selected.
void typeOver(QLineEdit* field, const QString& text) {
  // setText() would not emit textEdited, so real key events are sent. With everything selected,
  // the first character replaces the old text and the rest follow it.
  field->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
}

// One settlement in an array, with figures that agree: 300.30 collected less 10.30 in charges
// leaves 290.00.
Json settlementJson(const char* id) {
  return Json::array({Json{{"id", id},
                           {"settledOn", "2025-03-15"},
                           {"grossCod", "300.30"},
                           {"charges", "10.30"},
                           {"netReceived", "290.00"},
                           {"parcels", 2}}});
}

// Sends one payout three times: a 502, a time-out after the service has stored it, then a plain
// answer. While the outcome is unknown the fields stay locked, because a retry is the same write
// only if its body and key are unchanged. In the end there are three posts but a single commit.
TEST(AccountsMoney, ALostPayoutKeepsTheDialogFrozenAndItsRetrySendsTheSameBytesUnderTheSameKey) {
  PayoutRun run(true);
  // The 1500 ms is longer than the 1 s that PayoutRun(true) lets the client wait for an answer.
  test::FakeIdempotentWrites service(
      [](const test::FakeIdempotentWrites::Commit&, size_t) { return settlementJson("cs-1"); }, 1500ms);
  // The count lives on the heap because the fault function is copied into the service, and every
  // copy has to go on with the same number.
  auto seen = std::make_shared<int>(0);
  // A gateway's 502 before anything is stored, then a payout stored whose answer never comes.
  service.setFaults([seen](const FakeRequest&) {
    const int n = ++*seen;
    return n == 1 ? test::FakeFault::status502 : n == 2 ? test::FakeFault::timeoutAfterCommit : test::FakeFault::none;
  });
  run.r.rig.service.on("POST", acctPath("courier-settlements"), service.handler());
  PayoutDialog* dialog = run.open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->amount()->text(), QStringLiteral("300.30"));
  typeOver(dialog->amount(), QStringLiteral("290"));
  typeOver(dialog->findChild<QLineEdit*>(QStringLiteral("payoutReference")), QStringLiteral("PX-9"));

  // The strings only label a failure; which fault comes is decided by the request count above.
  for (const char* lost : {"502", "time-out"}) {
    SCOPED_TRACE(lost);
    dialog->saveButton()->click();
    // Writing must begin within the click itself, so the reject() that follows meets a running
    // request.
    ASSERT_TRUE(dialog->writing());
    // Its answer decides what the dialog shows: no close while the request runs.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->tail()->cancelButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !dialog->writing(); }));
    ASSERT_TRUE(dialog->isVisible());
    // Frozen outlasts the write: the request is over, but whether the payout was stored is not
    // known, so the fields cannot be changed and the button offers a retry.
    EXPECT_TRUE(dialog->frozen());
    EXPECT_EQ(dialog->amount()->text(), QStringLiteral("290"));
    EXPECT_TRUE(dialog->amount()->isReadOnly());
    EXPECT_FALSE(dialog->accounts()->isEnabled());
    EXPECT_FALSE(dialog->parcels()->isEnabled());
    EXPECT_FALSE(dialog->tail()->problemText().isEmpty());
    EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Try again"));
  }
  // A close while the outcome is unknown asks first; staying keeps the dialog as it was.
  dialog->reject();
  ASSERT_TRUE(dialog->asking());
  ConfirmDialog* question = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (question = topLevel<ConfirmDialog>()) != nullptr; }));
  // Rejecting the question means staying, so the payout dialog remains open and frozen with its
  // draft.
  question->reject();
  ASSERT_TRUE(spinUntil([&] { return !dialog->asking(); }));
  EXPECT_TRUE(dialog->frozen());

  PayoutRun::press(dialog);
  ASSERT_TRUE(spinUntil([&] { return topLevel<PayoutDialog>() == nullptr; }));
  const std::vector<FakeRequest> posts = run.posts();
  ASSERT_EQ(posts.size(), 3u);
  // Each post is compared with the first, byte for byte and by key; that is what lets the service
  // treat the later ones as repeats.
  for (const FakeRequest& post : posts) {
    EXPECT_EQ(post.body, posts[0].body);
    EXPECT_EQ(post.header("idempotency-key"), posts[0].header("idempotency-key"));
  }
  // The typed 290 is sent as a number, and both parcels are named although the amount is below
  // their 300.30.
  EXPECT_EQ(Json::parse(posts[0].body), (Json{{"provider", "pathao"},
                                              {"intoMoneyAccountId", "ma-bank"},
                                              {"settledOn", "2025-03-15"},
                                              {"shipmentIds", {"sh-01", "sh-02"}},
                                              {"netReceived", 290},
                                              {"reference", "PX-9"}}));
  // The second post was stored and the third found it, so no second payout was made.
  EXPECT_EQ(service.commits().size(), 1u);
  EXPECT_TRUE(spinUntil([&] { return run.r.shownMessage() == QStringLiteral("Payout recorded"); }));
  EXPECT_TRUE(spinUntil([&] { return run.r.requests("GET", acctPath("couriers")).size() == 2; }));
}

// Two answers with the same status, 422, lead to opposite ends. A plain refusal means nothing was
// recorded, so the dialog opens up for a correction; the reused-key code means the payout is
// already there, so the dialog closes. Each case has its own scope, so the first page and its
// dialogs are gone before the second looks for top-level windows.
TEST(AccountsMoney, ARefusedPayoutFreesTheDialogAndAReusedKeyReadsAsAlreadyRecorded) {
  {
    SCOPED_TRACE("a refusal with a reason, then a changed amount");
    PayoutRun run;
    run.r.rig.service.onSequence("POST", acctPath("courier-settlements"),
                                 {FakeAnswer::json({{"message", "The amount is more than the parcels owe"}}, 422),
                                  FakeAnswer::json(settlementJson("cs-2"))});
    PayoutDialog* dialog = run.open();
    ASSERT_NE(dialog, nullptr);
    PayoutRun::press(dialog);
    ASSERT_TRUE(dialog->isVisible());
    // A refusal is a known outcome, so nothing has to stay locked and the button has its first
    // label back.
    EXPECT_FALSE(dialog->frozen());
    EXPECT_EQ(dialog->tail()->problemText(), QStringLiteral("The amount is more than the parcels owe"));
    EXPECT_FALSE(dialog->amount()->isReadOnly());
    EXPECT_TRUE(dialog->parcels()->isEnabled());
    EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Record payout"));
    typeOver(dialog->amount(), QStringLiteral("250"));
    PayoutRun::press(dialog);
    ASSERT_TRUE(spinUntil([&] { return topLevel<PayoutDialog>() == nullptr; }));
    const std::vector<FakeRequest> posts = run.posts();
    ASSERT_EQ(posts.size(), 2u);
    // The corrected amount, 250, is a different write and must not travel under the key of the
    // refused one.
    EXPECT_NE(posts[1].header("idempotency-key"), posts[0].header("idempotency-key"));
    EXPECT_EQ(Json::parse(posts[1].body).at("netReceived"), 250);
    EXPECT_TRUE(spinUntil([&] { return run.r.shownMessage() == QStringLiteral("Payout recorded"); }));
  }
  {
    SCOPED_TRACE("a reused key");
    PayoutRun run;
    run.r.rig.service.on("POST", acctPath("courier-settlements"),
                         FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                               {"message", "This idempotency key was used with another request."}},
                                          422));
    PayoutDialog* dialog = run.open();
    ASSERT_NE(dialog, nullptr);
    // Counted before the press, so the check at the end sees only reads that the answer caused.
    const size_t reads = run.r.requests("GET", acctPath("couriers")).size();
    PayoutRun::press(dialog);
    ASSERT_TRUE(spinUntil([&] { return topLevel<PayoutDialog>() == nullptr; }));
    EXPECT_EQ(run.posts().size(), 1u);
    EXPECT_TRUE(spinUntil([&] { return run.r.shownMessage() == QStringLiteral("This payout was already recorded"); }));
    // What the courier still owes is read again.
    EXPECT_TRUE(spinUntil([&] { return run.r.requests("GET", acctPath("couriers")).size() > reads; }));
  }
}

// Has the right to read but not to manage. In each tab the data row is found first, so a missing
// button means it was withheld and not that the tab was empty.
TEST(AccountsMoney, AReaderSeesEveryTabButNeitherPayoutsNorReversals) {
  test::AccountsRig r({"accounts.read"});
  Json parcels = Json::array({test::acctParcelJson("sh-01", "100.10")});
  r.rig.service.on("GET", acctPath("couriers"),
                   FakeAnswer::json(Json::array({test::acctCourierJson("pathao", "Pathao", parcels)})));
  r.rig.service.on("GET", acctPath("transfers"),
                   FakeAnswer::json(Json::array({test::acctTransferJson("t-1", "ma-bank", "ma-cash")})));
  AccountsScreen* screen = r.open();
  screen->selectTab(AccountsTab::couriers);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  ASSERT_NE(shownChild<QWidget>(r.window, "courierParcels"), nullptr);
  EXPECT_EQ(shownChild<QPushButton>(r.window, "recordPayout"), nullptr);
  screen->selectTab(AccountsTab::transfers);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  ASSERT_NE(shownChild<QWidget>(r.window, "transferRow"), nullptr);
  EXPECT_EQ(shownChild<BusyButton>(r.window, "transferReverse"), nullptr);
}

// Reverses one of two transfers and follows it through the question, the POST and the reload. t-2
// is already reversed, so only t-1 may show a button.
TEST(AccountsMoney, AReversalIsABodilessPostAfterTheQuestion) {
  test::AccountsRig r;
  r.rig.service.on("GET", acctPath("transfers"),
                   FakeAnswer::json(Json::array({test::acctTransferJson("t-1", "ma-bank", "ma-cash"),
                                                 test::acctTransferJson("t-2", "ma-cash", "ma-bank", true)})));
  r.rig.service.on("POST", acctPath("transfers/t-1/reverse"), FakeAnswer::json(Json::array()));
  AccountsScreen* screen = r.open();
  screen->selectTab(AccountsTab::transfers);
  ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
  std::vector<BusyButton*> reverse;
  // Hidden buttons are left out, so the count is of what a user could press.
  for (BusyButton* button : r.window.findChildren<BusyButton*>(QStringLiteral("transferReverse")))
    if (button->isVisible()) reverse.push_back(button);
  ASSERT_EQ(reverse.size(), 1u);  // the reversed one offers none
  reverse[0]->click();
  ConfirmDialog* ask = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (ask = topLevel<ConfirmDialog>()) != nullptr; }));
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  ASSERT_TRUE(spinUntil([&] { return r.shownMessage() == QStringLiteral("Transfer reversed"); }));
  const std::vector<FakeRequest> posts = r.requests("POST", acctPath("transfers/t-1/reverse"));
  // The path alone names the transfer, so the body must be empty, and one confirmation must give
  // one POST.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_TRUE(posts[0].body.empty());
  // The list is read a second time, as the reversal changes what it shows.
  EXPECT_TRUE(spinUntil([&] { return r.requests("GET", acctPath("transfers")).size() == 2; }));
}

}  // namespace
}  // namespace ivrelt
