// The party ledger panel over the fake service: each party's statement request and what a period
// or page change asks, the remark flows, the remark button by the member's right, the sideways
// scroll of a narrow panel, and its screenshots.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <deque>

#include "core/access/shop_access.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "features/ledgers/model/ledger_remarks.h"
#include "features/ledgers/model/party_ledger_view.h"
#include "features/ledgers/public/ledger_widgets.h"
#include "features/ledgers/public/party_ledger_panel.h"
#include "features/ledgers/ui/remark_dialog.h"
#include "ledgers_fixtures.h"
#include "session_rig.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::ledgerLine;
using test::ledgerPage;
using test::spinUntil;

// The rig hands this fixed day to shopTodayProvider, so lastDays(90, kPanelToday) in an
// expectation gives the same range as in the panel, whatever day the tests run.
const QDate kPanelToday(2025, 3, 20);
// The fake keeps a request's query apart from its path, so one of these paths matches every page
// and period of a statement. The ids in them must equal the ones passed to PanelRig::open().
constexpr char kCustomerStatement[] = "/api/v1/app/pos/dues/c-1/statement";
constexpr char kSupplierStatement[] = "/api/v1/app/pos/suppliers/s-1/statement";
constexpr char kRemarks[] = "/api/v1/app/pos/ledger/remarks";

// Holds one line for each way a row can look: the fixture's sale, whose link opens a route, a
// receipt, whose link opens nothing, and a voided correction.
Json customerLines() {
  Json lines = Json::array({test::ledgerSaleLine()});
  Json pay = ledgerLine("pay:1", "DUE_PAYMENT", "0.00", "500.00", "1000.00");
  pay["link"] = Json{{"type", "DUE_PAYMENT"}, {"id", "p-1"}, {"label", "MR-1"}};
  pay["method"] = "CASH";
  lines.push_back(pay);
  Json voided = ledgerLine("adj:1", "CORRECTION_VOIDED", "200.00", "0.00", "1200.00");
  voided["voided"] = true;
  lines.push_back(voided);
  return lines;
}

// With 202 lines at 100 a page there are three pages, and the third holds the 2 lines left after
// 200. That makes it the last page, the one with the total row.
Json supplierLastPage() {
  Json lines = Json::array();
  Json delivery = ledgerLine("del:1", "DELIVERY", "0.00", "4200.00", "4200.00");
  delivery["link"] = Json{{"type", "PURCHASE"}, {"id", "po-1"}, {"label", "PO-0007"}};
  delivery["items"] = Json::parse(R"([{"name": "Rice 5kg", "sku": "R5", "quantity": 12, "unitPrice": "350.00"}])");
  lines.push_back(delivery);
  Json paid = ledgerLine("pay:2", "PAYMENT", "3000.00", "0.00", "1200.00");
  paid["method"] = "BKASH";
  paid["remark"] =
      Json{{"text", "Cheque cleared"}, {"by", Json{{"id", "u-1"}, {"name", "Karim"}}}, {"at", "2025-03-06T07:00:00Z"}};
  lines.push_back(paid);
  Json page = ledgerPage("SUPPLIER", 3, 202, 100, lines);
  page["party"]["name"] = "Rahim Traders";
  return page;
}

// Signs a member in against the fake service and holds a window for the panel. A test sets the
// statement's answer first, then calls open(), then shown(). Both rights are given by default, so
// the remark button is there for either party unless a test narrows them.
struct PanelRig {
  explicit PanelRig(std::vector<std::string> permissions = {"dues.manage", "purchases.manage"}) {
    // The access answer is set before the sign-in below, so it is ready whenever accessProvider
    // asks for it.
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}}));
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<test::LedgerSaveDialogs>();
    // The raw pointer is taken before the ownership moves into services; it stays good as long as
    // services does, and lets a test set the answer and read what was asked.
    dialogs = files.get();
    services.add(std::move(files));
    rig.startSignedIn({"s-1"}, {overrideWith(shopTodayProvider,
                                             [](Ref&) -> std::function<QDate()> { return [] { return kPanelToday; }; }),
                                override(platformServicesProvider, &services)});
    // In place before open() builds a panel under the same window, so the tests can compare with
    // English texts.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1300, 900);
    window.show();
  }
  // The window owns the panel. The name "Green & Co" is chosen for its spaces and ampersand, which
  // cannot stay in the file name that the export suggests.
  PartyLedgerPanel* open(LedgerParty party, const char* id) {
    panel = new PartyLedgerPanel(*rig.container,
                                 {.party = party,
                                  .partyId = QString::fromLatin1(id),
                                  .currency = QStringLiteral("BDT"),
                                  .partyName = QStringLiteral("Green & Co"),
                                  .open = [this](const QString& route) { opened.push_back(route); }},
                                 &window);
    // The window has no layout and is visible already, so Qt neither sizes a child added now nor
    // shows it by itself.
    panel->resize(window.size());
    panel->show();
    return panel;
  }
  // Waits for the member's rights, which arrive apart from the statement. A null pointer means no
  // value yet and an empty optional means a value without access, so both are waited out; draining
  // the events then lets widgets react.
  void settleAccess() {
    EXPECT_TRUE(spinUntil([&] {
      const auto* access = rig.container->read(accessProvider).valueOrPrevious();
      return access != nullptr && access->has_value();
    }));
    test::drainEvents();
  }
  // Gives false when content never appears, as after a failed load, so callers assert on it before
  // they read rows. It needs open() first, because it reads through panel.
  bool shown() const {
    return spinUntil([&] { return panel->states()->state() == PageState::content; });
  }
  // Builds a fresh list in sending order on each call. That lets a spinning condition see new
  // requests, and lets [1] stand for the second request of that path.
  std::vector<test::FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // window deletes its panel while the services and the container it was built on still exist.
  test::SessionRig rig;
  platform::PlatformServices services;
  test::LedgerSaveDialogs* dialogs = nullptr;
  QWidget window;
  // Becomes null by itself if the panel is deleted, since the window and not the rig owns it.
  QPointer<PartyLedgerPanel> panel;
  std::vector<QString> opened;
};

// Times in the query may have their colons percent-encoded, which the default decoding can leave
// as they are. The tests therefore read from and to with QUrl::FullyDecoded before comparing them
// with plain text.
QUrlQuery queryOf(const test::FakeRequest& request) { return QUrlQuery(QString::fromStdString(request.query)); }

// Follows one panel through four fetches and counts the requests after each step: the opening, a
// page change, a new period and the return to the first period. An extra fetch after the opening
// would break the counts 1, 2, 3, 4.
TEST(PartyLedgerPanel, AsksEachPartysStatementByPageAndPeriod) {
  struct Case {
    const char* name;
    LedgerParty party;
    const char* id;
    const char* path;
    const char* type;
  };
  const Case cases[] = {{"customer", LedgerParty::customer, "c-1", kCustomerStatement, "CUSTOMER"},
                        {"supplier", LedgerParty::supplier, "s-1", kSupplierStatement, "SUPPLIER"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig r;
    // Answers with the page that was asked for. 250 lines at 100 a page make three pages, so page
    // 3 is the last one and page 1 is not.
    r.rig.service.on("GET", c.path, [&](const test::FakeRequest& request) {
      const int page = queryOf(request).queryItemValue(QStringLiteral("page")).toInt();
      return FakeAnswer::json(
          ledgerPage(c.type, page, 250, 100, Json::array({ledgerLine("l", "SALE", "1", "0", "1")})));
    });
    r.open(c.party, c.id);
    ASSERT_TRUE(r.shown());
    std::vector<test::FakeRequest> sent = r.requests("GET", c.path);
    // An assertion that stops the test, because sent[0] is read next. It also shows that opening
    // the panel asks once and not twice.
    ASSERT_EQ(sent.size(), 1u);
    // The expected times come from the same query() function, so this checks that the panel sends
    // the right period, not how its bounds are worked out.
    const LedgerQuery ninety = query(lastDays(90, kPanelToday));
    QUrlQuery q = queryOf(sent[0]);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), ninety.value(QStringLiteral("from")));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), ninety.value(QStringLiteral("to")))
        << "a past range is closed";
    EXPECT_TRUE(r.panel->pager()->isVisibleTo(r.panel));

    r.panel->setPage(3);
    ASSERT_TRUE(spinUntil([&] { return r.requests("GET", c.path).size() == 2; }));
    // The second request is counted before its answer is on screen. The total row belongs to the
    // last page only, so its arrival shows that page 3 has replaced page 1.
    ASSERT_TRUE(spinUntil([&] { return r.panel->rows()->rowOf(kTotalRowId) >= 0; }));
    EXPECT_EQ(queryOf(r.requests("GET", c.path)[1]).queryItemValue(QStringLiteral("page")), QStringLiteral("3"));
    // rowOf() is negative for a row that is not there: the opening row stays on page 1.
    EXPECT_LT(r.panel->rows()->rowOf(kOpeningRowId), 0);

    // A period starts at page 1 again; all time reaches now, so it has no end.
    r.panel->setPeriod(LedgerPeriod::everything());
    ASSERT_TRUE(spinUntil([&] { return r.requests("GET", c.path).size() == 3; }));
    q = queryOf(r.requests("GET", c.path)[2]);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    // 18:00 UTC on 31 December 1999 is midnight at the start of 1 January 2000 on a clock six
    // hours ahead, the same first day that the range dialog allows.
    EXPECT_EQ(q.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), QStringLiteral("1999-12-31T18:00:00.000Z"));
    EXPECT_FALSE(q.hasQueryItem(QStringLiteral("to")));
    EXPECT_EQ(r.panel->periodPicker()->text(), QStringLiteral("All time"));

    // The first key was let go when the panel left it: going back fetches it again.
    r.panel->setPeriod(lastDays(90, kPanelToday));
    EXPECT_TRUE(spinUntil([&] { return r.requests("GET", c.path).size() == 4; }));
  }
}

TEST(PartyLedgerPanel, LinksOpenTheirRoutesAndAFailedLoadRetries) {
  PanelRig r;
  // The answers are used in turn: the 403 meets the first load and the statement meets the retry.
  r.rig.service.onSequence("GET", kCustomerStatement,
                           {FakeAnswer::json(Json{{"message", "No"}}, 403),
                            FakeAnswer::json(ledgerPage("CUSTOMER", 1, 3, 100, customerLines()))});
  r.open(LedgerParty::customer, "c-1");
  ASSERT_TRUE(spinUntil([&] { return r.panel->states()->state() == PageState::failed; }));
  // A failed load must not lock the picker, since another period may be the way out of it.
  EXPECT_TRUE(r.panel->periodPicker()->isEnabled());
  EXPECT_TRUE(r.panel->fileButtons()->pdfButton()->isEnabled()) << "the files stay usable";
  // Found by its type inside the error state, so the test does not depend on the button's text.
  QPushButton* retry = r.panel->states()->errorState()->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(r.shown());

  DataTable* table = r.panel->table();
  const int sale = r.panel->rows()->rowOf(QStringLiteral("sale:o-1"));
  const int receipt = r.panel->rows()->rowOf(QStringLiteral("pay:1"));
  ASSERT_GE(sale, 0);
  // Emitting the table's own signal reaches the panel's click handling without working out where a
  // cell lies on screen. Of the three clicks only the first opens a route: the receipt has no
  // target, and the debit column is no link even on a row that has one.
  emit table->clicked(r.panel->rows()->index(sale, linkColumn));
  emit table->clicked(r.panel->rows()->index(receipt, linkColumn));
  emit table->clicked(r.panel->rows()->index(sale, debitColumn));
  EXPECT_EQ(r.opened, std::vector<QString>{QStringLiteral("/pos/sales/o-1")});
}

// Each party has its own right: dues.manage for customers and purchases.manage for suppliers. The
// cases holding only the other party's right would catch a check that accepts either of them.
TEST(PartyLedgerPanel, RemarkButtonFollowsTheMembersRight) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    LedgerParty party;
    bool button;
  };
  const Case cases[] = {
      {"customer with dues.manage", {"dues.manage"}, LedgerParty::customer, true},
      {"customer with purchases.manage only", {"purchases.manage"}, LedgerParty::customer, false},
      {"supplier with purchases.manage", {"purchases.manage"}, LedgerParty::supplier, true},
      {"supplier with dues.manage only", {"dues.manage"}, LedgerParty::supplier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig r(c.permissions);
    const bool customer = c.party == LedgerParty::customer;
    r.rig.service.on("GET", customer ? kCustomerStatement : kSupplierStatement,
                     FakeAnswer::json(ledgerPage(customer ? "CUSTOMER" : "SUPPLIER", 1, 1, 100,
                                                 Json::array({ledgerLine("l-1", "SALE", "1", "0", "1")}))));
    r.open(c.party, customer ? "c-1" : "s-1");
    ASSERT_TRUE(r.shown());
    // Without this wait the cases that expect no button could pass just because the rights had not
    // arrived yet.
    r.settleAccess();
    const int row = r.panel->rows()->rowOf(QStringLiteral("l-1"));
    ASSERT_GE(row, 0);
    // The button is drawn as a mark in its cell, so a cell without marks means there is no button.
    EXPECT_EQ(!r.panel->rows()->rowAt(row).cells[remarkButtonColumn].marks.empty(), c.button);
  }
}

// Presses PDF while the other two buttons stay free, then checks the file name and the request.
// The party id "s/1" has to travel as s%2F1, because a bare slash would split the path into
// another route.
TEST(PartyLedgerPanel, FileButtonsExportThisStatementEachOnItsOwn) {
  PanelRig r;
  constexpr char kSlashedStatement[] = "/api/v1/app/pos/suppliers/s%2F1/statement";
  constexpr char kSlashedExport[] = "/api/v1/app/pos/suppliers/s%2F1/statement/export";
  r.rig.service.on("GET", kSlashedStatement, FakeAnswer::json(ledgerPage("SUPPLIER", 1, 1, 100, Json::array())));
  // The export never answers: its button stays busy while the others can still be pressed.
  r.rig.service.on("GET", kSlashedExport, FakeAnswer::hanging());
  QTemporaryDir dir;
  // Set before the click, since the export asks where to save before it sends its request. The
  // directory is temporary and nothing is written to it, as no answer comes.
  r.dialogs->answer = dir.filePath(QStringLiteral("never-written.pdf"));
  r.open(LedgerParty::supplier, "s/1");
  ASSERT_TRUE(r.shown());
  LedgerFileButtons* files = r.panel->fileButtons();
  files->pdfButton()->click();
  // Once the request is seen, the save question has been answered too, so the busy state and the
  // recorded question can be checked without further waiting.
  ASSERT_TRUE(spinUntil([&] { return !r.requests("GET", kSlashedExport).empty(); }));
  EXPECT_TRUE(files->pdfButton()->busy());
  EXPECT_FALSE(files->xlsxButton()->busy());
  EXPECT_TRUE(files->xlsxButton()->isEnabled());
  EXPECT_TRUE(files->printButton()->isEnabled());
  ASSERT_EQ(r.dialogs->asked.size(), 1u);
  // The space, the ampersand and the second space of "Green & Co" each become one dash, which
  // gives the three dashes in a row.
  EXPECT_EQ(r.dialogs->asked[0].suggestedName, QStringLiteral("Green---Co-ledger.pdf"));
  const QUrlQuery sent = queryOf(r.requests("GET", kSlashedExport)[0]);
  const LedgerQuery ninety = query(lastDays(90, kPanelToday));
  EXPECT_EQ(sent.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), ninety.value(QStringLiteral("from")));
  EXPECT_EQ(sent.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), ninety.value(QStringLiteral("to")));
  EXPECT_EQ(sent.queryItemValue(QStringLiteral("format")), QStringLiteral("pdf"));
  // The export is still waiting for its answer here. The service is stopped before the directory
  // and then the rig go out of scope.
  r.rig.service.stop();
}

// Drives the picker alone, without a panel or a service. Each choice is gathered in chosen, so the
// number of reports is checked as well as their values.
TEST(LedgerPeriodPicker, MenuReportsEveryChoiceAndOpensTheRangeDialogFrom2000) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  std::vector<LedgerPeriod> chosen;
  auto* picker = new LedgerPeriodPicker(
      lastDays(90, kPanelToday), [&](const LedgerPeriod& p) { chosen.push_back(p); }, false, [] { return kPanelToday; },
      &window);
  window.show();
  // The menu is never popped up here, so the signal it would send before showing is sent by hand
  // before its actions are read.
  emit picker->presetMenu()->aboutToShow();
  QStringList texts;
  for (QAction* action : picker->presetMenu()->actions()) {
    texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
  }
  // The bar stands for the separator, which is an action as well. The order fixed here is what
  // later steps rely on: [1] is the 90 days and back() is the date choice.
  EXPECT_EQ(texts, (QStringList{"Last 30 days", "Last 90 days", "This month", "Last month", "This year", "|",
                                "Choose dates…"}));
  EXPECT_EQ(picker->text(), QStringLiteral("Last 90 days"));
  // The preset shown already still reports, so its screen goes back to page 1.
  picker->presetMenu()->actions()[1]->trigger();
  EXPECT_EQ(chosen, std::vector<LedgerPeriod>{lastDays(90, kPanelToday)});

  picker->presetMenu()->actions().back()->trigger();
  // Opening the dialog does not block: trigger() has returned and the dialog stands as a child of
  // the picker, ready to be looked at and accepted.
  auto* dialog = picker->findChild<DateRangeDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fromCalendar()->minimumDate(), QDate(2000, 1, 1));
  EXPECT_EQ(dialog->toCalendar()->maximumDate(), kPanelToday);
  // The dialog starts from the shown range, so accepting it untouched reports a period equal to
  // the 90 day preset.
  EXPECT_EQ(dialog->range(), *lastDays(90, kPanelToday).range) << "the current range preselected";
  dialog->accept();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1], lastDays(90, kPanelToday));
}

// Runs LedgerRemarks with a scripted answer in place of the dialog, and checks what is sent, what
// the member is told and whether the statement is fetched again.
TEST(LedgerRemarks, Flows) {
  struct Case {
    const char* name;
    std::optional<QString> current;
    // Three answers differ: no value means closed and changes nothing, an empty text removes the
    // remark, and any other text is saved.
    std::optional<QString> answer;
    // What the service says to the PUT; it goes unused in the cases that send nothing.
    FakeAnswer reply;
    // An empty string is not the same as nullptr here: "" is a request that does go out, with an
    // empty text, and that is how a remark is removed.
    const char* sentText;  // nullptr: nothing sent
    const char* toast;     // nullptr: none
    bool problem;
  };
  const Case cases[] = {
      {"a new remark", std::nullopt, QStringLiteral("Call first"), FakeAnswer::empty(204), "Call first", "Remark saved",
       false},
      {"an empty answer on a line without one", std::nullopt, QString(), FakeAnswer::empty(204), nullptr, nullptr,
       false},
      {"removing one", QStringLiteral("Old"), QString(), FakeAnswer::empty(204), "", "Remark removed", false},
      {"closed", QStringLiteral("Old"), std::nullopt, FakeAnswer::empty(204), nullptr, nullptr, false},
      {"refused", std::nullopt, QStringLiteral("x"), FakeAnswer::json(Json{{"message", "No"}}, 422), "x", nullptr,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig r;
    r.rig.service.on(
        "GET", kCustomerStatement,
        FakeAnswer::json(ledgerPage("CUSTOMER", 1, 1, 100, Json::array({ledgerLine("l-1", "SALE", "1", "0", "1")}))));
    r.rig.service.on("PUT", kRemarks, c.reply);
    // A statement on screen: a saved remark makes it fetch again.
    Subscription watching = r.rig.container->listen(
        partyLedgerProvider({QStringLiteral("c-1"), 1, LedgerParty::customer, lastDays(90, kPanelToday)}),
        [](const auto&) {}, true);
    // The first fetch has to be counted before the edit, so that a second one can only come from
    // the saved remark.
    ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kCustomerStatement).size() == 1; }));

    ContainerInvalidator invalidator(*r.rig.container);
    test::RecordingFeedback feedback;
    std::vector<std::optional<QString>> asked;
    auto* remarks =
        new LedgerRemarks({.client = r.rig.container->read(posApiProvider),
                           .invalidator = invalidator,
                           .feedback = feedback,
                           .ask = [&](std::optional<QString> current) -> QCoro::Task<std::optional<QString>> {
                             // Keeps what the ledger passed in, to show that the dialog would
                             // start from the line's present remark.
                             asked.push_back(current);
                             co_return std::optional<QString>(c.answer);
                           }},
                          LedgerParty::customer, QStringLiteral("c-1"), &r.window);
    // The edit must have run to its end, service answer included, because the checks below read
    // its results without waiting.
    test::run(remarks->edit(QStringLiteral("l-1"), c.current));
    EXPECT_EQ(asked, std::vector<std::optional<QString>>{c.current});

    const std::vector<test::FakeRequest> puts = r.requests("PUT", kRemarks);
    // Exactly one request or none. It stops the test on a mismatch because puts[0] is read next.
    ASSERT_EQ(puts.size(), c.sentText ? 1u : 0u);
    // Tests the pointer, not the text, so the removal with "" is checked here too.
    if (c.sentText) {
      EXPECT_EQ(Json::parse(puts[0].body),
                (Json{{"partyType", "CUSTOMER"}, {"partyId", "c-1"}, {"sourceKey", "l-1"}, {"text", c.sentText}}));
    }
    // A refusal, the 422 case, is reported as a problem and shows no toast; the statement is then
    // left as it is.
    EXPECT_EQ(feedback.problems.size(), c.problem ? 1u : 0u);
    ASSERT_EQ(feedback.toasts.size(), c.toast ? 1u : 0u);
    if (c.toast) {
      EXPECT_EQ(feedback.toasts[0].message, QString::fromLatin1(c.toast));
      EXPECT_EQ(feedback.toasts[0].tone, ToastTone::good);
      EXPECT_TRUE(spinUntil([&] { return r.requests("GET", kCustomerStatement).size() == 2; }))
          << "the statement is fetched again";
    } else {
      // Gives a fetch that should not happen the chance to show up; without it the count of 1
      // could be read too early.
      test::drainEvents();
      EXPECT_EQ(r.requests("GET", kCustomerStatement).size(), 1u);
    }
  }
}

// Shows what each button answers, that the dialog goes away afterwards, and that its field holds
// to the length limit.
TEST(RemarkDialog, AnswersByItsButtons) {
  struct Case {
    const char* name;
    std::optional<QString> current;
    const char* typed;
    // A pointer to the accessor, so each case names its button before any dialog exists.
    QPushButton* (RemarkDialog::*button)() const;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"save trims", std::nullopt, "  Call first \n", &RemarkDialog::saveButton, QStringLiteral("Call first")},
      {"close answers nothing", QStringLiteral("Old"), "New", &RemarkDialog::closeButton, std::nullopt},
      {"remove answers empty", QStringLiteral("Old"), "Old", &RemarkDialog::clearButton, QString()},
  };
  // Asked as the ledger asks: the dialog deletes itself on close, and its answer still arrives.
  auto asking = [](QWidget* window, std::optional<QString> current,
                   std::optional<std::optional<QString>>& got) -> QCoro::Task<> {
    got = co_await RemarkDialog::ask(window, std::move(current));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    // The outer optional tells whether an answer has arrived, and the inner one is the answer
    // itself. Closing gives an outer value holding an empty inner one, which a single optional
    // could not tell from still waiting.
    std::optional<std::optional<QString>> got;
    // A QCoro task starts at once and runs to its first wait, so the dialog is already there for
    // the search below. The task is kept in a variable while it waits for the click.
    QCoro::Task<> task = asking(&window, c.current, got);
    // The dialog deletes itself, so a plain pointer would dangle; this one turns null, which the
    // last check of the loop waits for.
    QPointer<RemarkDialog> dialog = window.findChild<RemarkDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->toPlainText(), c.current.value_or(QString()));
    EXPECT_EQ(dialog->clearButton()->isVisibleTo(dialog), c.current.has_value()) << "remove only for a remark";
    dialog->field()->setPlainText(QString::fromUtf8(c.typed));
    ASSERT_TRUE(test::actInLoopUntil([&] { ((*dialog).*c.button)()->click(); }, [&] { return got.has_value(); }))
        << "the answer reached the ledger";
    // Saving turns "  Call first \n" into "Call first", while closing drops the typed "New" and
    // does not fall back to "Old".
    EXPECT_EQ(*got, c.want);
    EXPECT_TRUE(spinUntil([&] { return dialog.isNull(); }));
  }
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  // Declared after its window, so it is destroyed first and the window does not try to delete an
  // object on the stack.
  RemarkDialog dialog(std::nullopt, &window);
  // Set by program and not typed: a text that is too long is cut to the limit, not refused.
  dialog.field()->setPlainText(QString(600, u'a'));
  EXPECT_EQ(dialog.field()->toPlainText().size(), kRemarkMaxLength);
}

// The table keeps a least width and the area around it scrolls. At 700 the table is wider than the
// area; at 1300 it fits and fills it.
TEST(PartyLedgerPanel, ANarrowPanelScrollsTheTableSideways) {
  PanelRig r;
  r.rig.service.on("GET", kCustomerStatement, FakeAnswer::json(ledgerPage("CUSTOMER", 1, 3, 100, customerLines())));
  r.open(LedgerParty::customer, "c-1");
  ASSERT_TRUE(r.shown());
  struct Case {
    int width;
    bool scrolls;
  };
  // The same panel is made narrow and then wide, so the room taken for the scroll bar must also be
  // given back.
  for (const Case c : {Case{700, true}, Case{1300, false}}) {
    SCOPED_TRACE(c.width);
    r.panel->resize(c.width, 900);
    test::drainEvents();
    QScrollBar* bar = r.panel->scroller()->horizontalScrollBar();
    // A scroll bar's maximum is above 0 only when the content is wider than the view.
    EXPECT_EQ(bar->maximum() > 0, c.scrolls);
    EXPECT_GE(r.panel->table()->width(), kLedgerTableWidth);
    if (!c.scrolls) {
      EXPECT_EQ(r.panel->table()->width(), r.panel->scroller()->viewport()->width()) << "full width";
    }
    // Every row shows: the area is as tall as the table, with room for the bar only when it has one.
    const int room = c.scrolls ? bar->sizeHint().height() : 0;
    EXPECT_EQ(r.panel->scroller()->height(), r.panel->table()->sizeHint().height() + room);
  }
}

// Takes each page in every look that inEachLook offers. It builds its own panels in the windows
// given to it, so PanelRig::open() and the rig's window play no part.
TEST(PartyLedgerPanel, Screenshots) {
  struct Shot {
    const char* name;
    LedgerParty party;
    const char* id;
    const char* path;
    Json page;
  };
  Json drifted = ledgerPage("CUSTOMER", 1, 150, 100, customerLines());
  // The figures agree with each other: a closing balance of 1200.00 against 1350.00 on record is a
  // drift of -150.00. With 150 lines at 100 a page the shot also has a pager.
  drifted["drift"] = "-150.00";
  drifted["party"]["balance"] = "1350.00";
  const Shot shots[] = {{"ledger_customer_drift", LedgerParty::customer, "c-1", kCustomerStatement, drifted},
                        {"ledger_supplier_last", LedgerParty::supplier, "s-1", kSupplierStatement, supplierLastPage()}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    PanelRig r;
    r.rig.service.on("GET", shot.path, FakeAnswer::json(shot.page));
    // The rights are in before the first panel is built, so the remark buttons do not depend on
    // how fast they arrive.
    r.settleAccess();
    test::inEachLook(QSize(1240, 820), [&](QWidget& window, const QString& tag) {
      auto* panel = new PartyLedgerPanel(*r.rig.container,
                                         {.party = shot.party,
                                          .partyId = QString::fromLatin1(shot.id),
                                          .currency = QStringLiteral("BDT"),
                                          .partyName = QStringLiteral("Rahim Traders")},
                                         &window);
      panel->resize(window.size());
      panel->show();
      // Inside a lambda a failed assertion leaves only the lambda, so the remaining looks are not
      // cut off by it.
      ASSERT_TRUE(spinUntil([&] { return panel->states()->state() == PageState::content; }));
      // Only the customer page was given a drift, so the party tells which shot must show the
      // notice.
      EXPECT_EQ(panel->driftNotice()->isVisibleTo(panel), shot.party == LedgerParty::customer);
      test::saveScreenshot(*panel, QString::fromLatin1(shot.name) + u'_' + tag);
      // Removed at the end of its look and not left to the window, so no panel outlives the shot
      // it was made for.
      delete panel;
    });
  }
}

}  // namespace
}  // namespace ivrelt
