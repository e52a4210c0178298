// Dues carried over from the old software: how entries in force, voided and corrected read,
// the dialog's rules and bodies, and adding, correcting and voiding from the supplier page
// against the fake service.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "../ledgers/ledgers_fixtures.h"
#include "core/ui/busy_button.h"
#include "core/ui/cancel_dialog.h"
#include "core/ui/form_rows.h"
#include "core/ui/page_states.h"
#include "core/ui/table_model.h"
#include "features/printing/public/document/render.h"
#include "features/suppliers/model/supplier_old_dues.h"
#include "features/suppliers/model/supplier_voucher.h"
#include "features/suppliers/ui/supplier_old_dues.h"
#include "features/suppliers/ui/supplier_screen.h"
#include "suppliers_rig.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Follows old dues from single entries up to the supplier page. The first tests pass entries and
// form texts straight to the model functions. The later ones open a SupplierScreen through
// DuesRig, start an action from a button or the panel, work the dialog that appears, and then
// compare the recorded requests, toasts and page reads. Answers must be registered before the
// request that needs them. A write that succeeds shows a toast and reads the supplier again, while
// a cancelled one leaves no trace.
constexpr char kDuesSupplierPath[] = "/api/v1/app/pos/suppliers/sup-1";
// Adding posts here; correcting appends the entry's id, and voiding the id and "/void".
constexpr char kDuesPath[] = "/api/v1/app/pos/suppliers/sup-1/old-dues";

// Keys in extra are assigned over the defaults, so they can add voidedAt or replace a value
// already there. Without extra the entry is in force.
Json oldDueJson(const std::string& id, const std::string& amount, Json extra = Json::object()) {
  Json e{{"id", id},
         {"kind", "OLD_DUE"},
         {"amount", amount},
         {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
         {"createdAt", "2026-11-01T04:00:00.000Z"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
  return e;
}

// The balance and oldDueTotal stay at 1200.00 whatever dues are passed, even an empty list. A test
// that looks at the total with other dues has to set it itself.
Json duesSupplierJson(Json dues) {
  return test::supplierJson("sup-1", "Rahim Traders",
                            Json{{"balance", "1200.00"},
                                 {"purchaseOrders", Json::array()},
                                 {"openOrders", Json::array()},
                                 {"payments", Json::array()},
                                 {"purchasedTotal", "0.00"},
                                 {"paidTotal", "0.00"},
                                 {"returnedTotal", "0.00"},
                                 {"returns", Json::array()},
                                 {"refunds", Json::array()},
                                 {"oldDues", std::move(dues)},
                                 {"oldDueTotal", "1200.00"}});
}

// due-1 must stay first: tests read row 0 and the front of the list as the entry in force. It is
// also the one that replaced due-9, and its 1200.00 alone makes up the total, as voided and
// corrected entries no longer count.
Json threeStates() {
  return Json::array(
      {oldDueJson("due-1", "1200.00", Json{{"note", "Old ledger balance"}}),
       oldDueJson("due-0", "900.00",
                  Json{{"voidedAt", "2026-11-02T04:00:00.000Z"},
                       {"voidReason", "Typed twice"},
                       {"voidedBy", Json{{"id", "u1"}, {"name", "Owner"}}}}),
       oldDueJson(
           "due-9", "1500.00",
           Json{{"voidedAt", "2026-11-02T04:00:00.000Z"}, {"voidReason", "Wrong total"}, {"replacedById", "due-1"}})});
}

// The state follows from two fields: no voidedAt means in force, voidedAt alone means voided, and
// voidedAt with replacedById means corrected. The permission matters only for an entry in force.
TEST(SupplierOldDuesTest, EntriesReadByTheirStateAndOnlyOnesInForceOfferEditAndVoidToAManager) {
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* name;
    Json entry;
    bool canManage;
    OldDueState state;
    const char* badge;
    // Who voided it and why, joined by a middle dot. If one of them is absent, the other stands
    // alone without the dot.
    const char* tip;
    bool buttons;
  };
  const Json voidedBy{{"id", "u1"}, {"name", "Owner"}};
  const Case cases[] = {
      {"in force, a manager", oldDueJson("a", "1200.00"), true, OldDueState::inForce, "", "", true},
      {"in force, a viewer", oldDueJson("a", "1200.00"), false, OldDueState::inForce, "", "", false},
      {"voided, name and reason",
       oldDueJson("b", "900.00",
                  Json{{"voidedAt", "2026-11-02T04:00:00Z"}, {"voidReason", "Typed twice"}, {"voidedBy", voidedBy}}),
       true, OldDueState::voided, "Voided", "Owner \u00b7 Typed twice", false},
      {"corrected, only the reason",
       oldDueJson("c", "1500.00",
                  Json{{"voidedAt", "2026-11-02T04:00:00Z"}, {"voidReason", "Wrong total"}, {"replacedById", "a"}}),
       true, OldDueState::corrected, "Corrected", "Wrong total", false},
      {"voided, only the name",
       oldDueJson("d", "10.00", Json{{"voidedAt", "2026-11-02T04:00:00Z"}, {"voidedBy", voidedBy}}), true,
       OldDueState::voided, "Voided", "Owner", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries start as JSON so that absent fields reach the model just as they would from the
    // service.
    const api::SupplierOldDueDto entry = api::SupplierOldDueDto::fromJson(c.entry);
    EXPECT_EQ(oldDueState(entry), c.state);
    const TableRow row = oldDueRow(s, entry, QStringLiteral("BDT"), c.canManage);
    // Struck and strong are opposites, so both expectations come from this one flag.
    const bool inForce = c.state == OldDueState::inForce;
    EXPECT_EQ(row.cells[1].text, QStringLiteral("\u2014")) << "no note";
    EXPECT_EQ(row.cells[2].struck, !inForce);
    EXPECT_EQ(row.cells[2].strong, inForce);
    EXPECT_EQ(row.cells[3].text, QString::fromUtf8(c.badge));
    // A cell without a tip and one with an empty tip are treated alike here.
    EXPECT_EQ(row.cells[3].tip.value_or(QString()), QString::fromUtf8(c.tip));
    // An empty list of marks means no button. The edit and void columns exist in every row, so
    // their indexes hold for entries not in force as well.
    EXPECT_EQ(!row.cells[kOldDueEditColumn].marks.empty(), c.buttons);
    EXPECT_EQ(!row.cells[kOldDueVoidColumn].marks.empty(), c.buttons);
  }
}

TEST(SupplierOldDuesTest, TheDialogNeedsAnAmountAboveZeroAndACorrectionAReasonAndSendsTrimmedBodies) {
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* name;
    OldDueForm form;
    // Chooses between two rules: adding needs only an amount above zero, a correction also a
    // reason that is not blank.
    bool correcting;
    bool ready;
    const char* label;
  };
  // When adding, the label names the amount once it is valid: "5000" gives 5,000.00, while "0.00"
  // keeps the plain text. When correcting, the label is the same whether the form is ready or not.
  const Case cases[] = {
      {"empty", {}, false, false, "Add old due"},
      {"zero", {.amount = "0.00"}, false, false, "Add old due"},
      {"an amount", {.amount = "5000"}, false, true, "Add \u09f35,000.00"},
      {"a correction without a reason", {.amount = "1200.00"}, true, false, "Save correction"},
      {"a correction with blanks for a reason", {.amount = "1200.00", .reason = "   "}, true, false, "Save correction"},
      {"a correction keeping the amount", {.amount = "1200.00", .reason = "Checked"}, true, true, "Save correction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(oldDueReady(c.form, c.correcting), c.ready);
    EXPECT_EQ(oldDueButtonLabel(s, c.form, c.correcting, QStringLiteral("BDT")), QString::fromUtf8(c.label));
  }
  // One form for both requests, with a note and a reason filled in, to show which texts each
  // request takes.
  const OldDueForm typed{.amount = "5000.5", .note = "  Old ledger  ", .reason = " Wrong total "};
  // The add body has no reason even though the form holds one. Comparing the whole KeyedRequest
  // checks method, path and body together.
  EXPECT_EQ(oldDueAddRequest(QStringLiteral("sup-1"), typed),
            (KeyedRequest{"POST", kDuesPath, R"({"amount":5000.5,"note":"Old ledger"})"}));
  // A note of blanks is left out altogether, not sent as an empty text.
  EXPECT_EQ(oldDueAddRequest(QStringLiteral("sup-1"), {.amount = "10", .note = "  "}).body, R"({"amount":10})");
  EXPECT_EQ(oldDueEditRequest(QStringLiteral("sup-1"), QStringLiteral("due-1"), typed),
            (KeyedRequest{"PATCH", QString::fromLatin1(kDuesPath) + QStringLiteral("/due-1"),
                          R"({"amount":5000.5,"reason":"Wrong total","note":"Old ledger"})"}));
  EXPECT_EQ(oldDueVoidRequest(QStringLiteral("sup-1"), QStringLiteral("due-1"), QStringLiteral(" Typed twice ")),
            (KeyedRequest{"POST", QString::fromLatin1(kDuesPath) + QStringLiteral("/due-1/void"),
                          R"({"reason":"Typed twice"})"}));
}

// Holds what a page test needs for one supplier page. By default it runs with the buyer's
// permissions, which allow managing old dues; pass others to see the page as a viewer.
struct DuesRig {
  explicit DuesRig(std::vector<std::string> permissions = test::kSupplierBuyer) : rig(std::move(permissions)) {}
  // Returns once the page shows its content, so the first read is already counted and reads() can
  // serve as a baseline.
  SupplierScreen* open(Json detail) {
    rig.rig.service.on("GET", kDuesSupplierPath, FakeAnswer::json(detail));
    ProviderContainer& c = rig.start();
    container = &c;
    auto* screen = new SupplierScreen(c, QStringLiteral("sup-1"), {.feedback = &feedback}, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return the screen.
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    return screen;
  }
  // Counts every read of the supplier, the opening one included, so tests compare it with a value
  // taken earlier.
  size_t reads() const { return rig.requests("GET", kDuesSupplierPath).size(); }
  // Waits for a visible dialog of the given type under the window and returns nullptr if none
  // turns up, so callers check the result. If several are visible, the last one found wins.
  template <class Dialog>
  Dialog* shown() {
    Dialog* found = nullptr;
    spinUntil([&] {
      // findChildren also returns hidden dialogs, such as a closed one not yet deleted, hence the
      // check for visibility.
      for (Dialog* d : rig.window.findChildren<Dialog*>())
        if (d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }
  test::SuppliersRig rig;
  test::RecordingFeedback feedback;
  ProviderContainer* container = nullptr;
};

// The first case has no entries but still a total of 1200.00, so it is the list, not the total,
// that decides whether the panel shows.
TEST(SupplierOldDuesTest, ThePanelShowsOnlyWithOldDuesAndAViewerSeesItWithoutActions) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    Json dues;
    bool panel;
    bool addButton;
    bool buttons;
  };
  const Case cases[] = {
      {"no old dues: no panel, the heading adds the first", test::kSupplierBuyer, Json::array(), false, true, false},
      {"a manager", test::kSupplierBuyer, threeStates(), true, true, true},
      {"a viewer", {"shop.read"}, threeStates(), true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own rig, as the permissions are fixed when it is built.
    DuesRig page(c.permissions);
    SupplierScreen* screen = page.open(duesSupplierJson(c.dues));
    // isVisibleTo asks whether the widget would show along with the screen, so the answer does not
    // hang on the state of the window above it.
    EXPECT_EQ(screen->oldDuesPanel()->isVisibleTo(screen), c.panel);
    EXPECT_EQ(screen->oldDueButton()->isVisibleTo(screen), c.addButton);
    if (!c.panel) continue;
    TableModel* rows = screen->oldDuesPanel()->rows();
    ASSERT_EQ(rows->rowCount(), 3) << "voided and corrected entries stay listed";
    // Row 0 is due-1, the only entry in force and so the only one that can carry buttons at all.
    EXPECT_EQ(!rows->rowAt(0).cells[kOldDueVoidColumn].marks.empty(), c.buttons);
    EXPECT_EQ(screen->oldDuesPanel()->bodyLine()->text(),
              QString::fromUtf8("\u09f31,200.00 typed in from before this system. No purchase order and no stock."));
  }
}

TEST(SupplierOldDuesTest, AddingKeepsOneKeyOverFailedTriesThenToastsAndRefreshesAndANewOpeningHasANewKey) {
  DuesRig page;
  // The answers are used up in order: the first two presses fail with 503 and the third succeeds.
  page.rig.rig.service.onSequence(
      "POST", kDuesPath,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 503), FakeAnswer::json(Json{{"message", "Busy"}}, 503),
       FakeAnswer::json(oldDueJson("due-2", "5000.00"))});
  SupplierScreen* screen = page.open(duesSupplierJson(Json::array()));
  const std::size_t before = page.reads();
  screen->oldDueButton()->click();
  auto* dialog = page.shown<SupplierOldDueDialog>();
  ASSERT_NE(dialog, nullptr);
  // The dialog may be deleted once the add succeeds. The guarded pointer then turns null, while
  // the plain one would dangle.
  QPointer<SupplierOldDueDialog> first(dialog);
  // A reason belongs to a correction, so the row stays hidden when adding.
  EXPECT_FALSE(dialog->reasonRow()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->tail()->actionButton()->label(), QStringLiteral("Add old due"));
  // Bengali 5, 0, 0, 0, a point and 5; the field stores them as ASCII digits.
  dialog->amountRow()->input()->insert(QString::fromUtf8("\u09eb\u09e6\u09e6\u09e6.\u09eb"));
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("5000.5")) << "Bengali digits fold";
  // This would make 5000.555. The whole insert is refused, not shortened to 5000.55.
  dialog->amountRow()->input()->insert(QStringLiteral("55"));
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("5000.5")) << "a third decimal is refused";
  dialog->noteRow()->input()->insert(QStringLiteral("Old ledger"));
  BusyButton* add = dialog->tail()->actionButton();
  // Each press waits for its request and for the button to leave its busy state, since a click on
  // a busy button could be lost. The dialog is checked first because the button goes away with it.
  for (std::size_t press = 1; press <= 3; ++press) {
    add->click();
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kDuesPath).size() == press && (!first || !add->busy()); }));
  }
  ASSERT_TRUE(spinUntil([&] { return page.reads() == before + 1; })) << "an added old due refreshes the page";
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kDuesPath);
  // A missing header becomes an empty text, which then fails the check of the prefix.
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_EQ(key.rfind("supplier-old-due-", 0), 0u);
  // All three tries must carry the same key and body. That is how a service can tell a retry from
  // a second due and not add the amount twice.
  for (const FakeRequest& p : posts) {
    EXPECT_EQ(p.header("idempotency-key"), key);
    EXPECT_EQ(p.body, R"({"amount":5000.5,"note":"Old ledger"})");
  }
  // One toast after three presses: the two failed tries raised none.
  ASSERT_EQ(page.feedback.toasts.size(), 1u);
  EXPECT_EQ(page.feedback.toasts[0].message, QString::fromUtf8("\u09f35,000.50 added to what you owe Rahim Traders."));
  // The first dialog has to be gone before the next opens, or shown() could find the old one.
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  screen->oldDueButton()->click();
  auto* again = page.shown<SupplierOldDueDialog>();
  ASSERT_NE(again, nullptr);
  // A new opening is a new due, even with the same amount, so it must not reuse the earlier key.
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  EXPECT_TRUE(again->openingKey().value().startsWith(QStringLiteral("supplier-old-due-")));
  again->reject();
}

// The correction goes out as one PATCH with amount, reason and note. The untouched note is sent
// along with the changed amount.
TEST(SupplierOldDuesTest, ACorrectionStartsFromTheEntryNeedsAReasonAndToastsBeforeAndAfter) {
  DuesRig page;
  const std::string editPath = std::string(kDuesPath) + "/due-1";
  page.rig.rig.service.on("PATCH", editPath, FakeAnswer::json(oldDueJson("due-3", "1000.00")));
  SupplierScreen* screen = page.open(duesSupplierJson(threeStates()));
  const std::size_t before = page.reads();
  bool done = false;
  // The coroutine uses done and screen through the lambda's captures, which live in the lambda and
  // not in the coroutine. press must therefore stay a named local that outlives the task.
  auto press = [&]() -> QCoro::Task<> {
    co_await screen->oldDuesPanel()->edit(QStringLiteral("due-1"));
    done = true;
  };
  // A QCoro task starts running at once, so the dialog can be looked for right after this call.
  // Keeping the task lets the test wait for its end through done.
  QCoro::Task<> task = press();
  auto* dialog = page.shown<SupplierOldDueDialog>();
  ASSERT_NE(dialog, nullptr);
  // The amount is prefilled exactly as the service sent it, with both decimals.
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("1200.00"));
  EXPECT_EQ(dialog->noteRow()->input()->text(), QStringLiteral("Old ledger balance"));
  EXPECT_TRUE(dialog->reasonRow()->isVisibleTo(dialog));
  // The prefilled amount is valid already; only the missing reason keeps the button off.
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  // Selecting first makes the insert replace the old amount; otherwise "1000" would be added to
  // it.
  dialog->amountRow()->input()->selectAll();
  dialog->amountRow()->input()->insert(QStringLiteral("1000"));
  dialog->reasonRow()->input()->insert(QStringLiteral("  "));
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled()) << "blanks are no reason";
  // The field now holds "  Wrong total", and the body must carry it trimmed.
  dialog->reasonRow()->input()->insert(QStringLiteral("Wrong total"));
  EXPECT_EQ(dialog->tail()->actionButton()->label(), QStringLiteral("Save correction"));
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  const std::vector<FakeRequest> patches = page.rig.requests("PATCH", editPath);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].body, R"({"amount":1000,"reason":"Wrong total","note":"Old ledger balance"})");
  // The prefix belongs to adding; a correction's key must not look like one.
  EXPECT_FALSE(patches[0].header("idempotency-key").value_or("").starts_with("supplier-old-due-"));
  ASSERT_EQ(page.feedback.toasts.size(), 1u);
  // The toast names the amount before and after, so the old one has to be kept until the write is
  // done.
  EXPECT_EQ(page.feedback.toasts[0].message,
            QString::fromUtf8("Old due corrected: \u09f31,200.00 \u2192 \u09f31,000.00."));
  EXPECT_TRUE(spinUntil([&] { return page.reads() == before + 1; }));
}

TEST(SupplierOldDuesTest, VoidingAsksForAReasonAndALeftPromptSendsNothing) {
  const std::string voidPath = std::string(kDuesPath) + "/due-1/void";
  struct Case {
    const char* name;
    const char* reason;  // none: the prompt is left with Cancel
    std::size_t sent;
  };
  const Case cases[] = {
      {"left", nullptr, 0},
      {"voided with a trimmed reason", "  Typed twice ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DuesRig page;
    // Registered for both cases, so that when nothing is sent it is the prompt that held it back.
    page.rig.rig.service.on("POST", voidPath, FakeAnswer::json(oldDueJson("due-1", "1200.00")));
    SupplierScreen* screen = page.open(duesSupplierJson(threeStates()));
    const std::size_t before = page.reads();
    bool done = false;
    auto press = [&]() -> QCoro::Task<> {
      co_await screen->oldDuesPanel()->voidEntry(QStringLiteral("due-1"));
      done = true;
    };
    QCoro::Task<> task = press();
    auto* prompt = page.shown<CancelDialog>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->windowTitle(), QString::fromUtf8("Void this \u09f31,200.00 old due?"));
    // Both cases try a blank reason first. The prompt has to stay open after it, since the steps
    // below go on using its buttons.
    prompt->reasonField()->setText(QStringLiteral("   "));
    prompt->confirmButton()->click();
    EXPECT_TRUE(prompt->problemLine()->isVisibleTo(prompt)) << "blanks are refused by the prompt";
    if (c.reason == nullptr) {
      prompt->keepButton()->click();
    } else {
      prompt->reasonField()->setText(QString::fromLatin1(c.reason));
      prompt->confirmButton()->click();
    }
    // The action must finish both ways: after Cancel too, voidEntry returns and does not leave its
    // caller waiting.
    ASSERT_TRUE(spinUntil([&] { return done; }));
    const std::vector<FakeRequest> sent = page.rig.requests("POST", voidPath);
    // In the second case this also shows that the blank try sent nothing: two presses of the
    // confirm button, one request.
    ASSERT_EQ(sent.size(), c.sent);
    if (c.sent == 0) {
      EXPECT_TRUE(page.feedback.toasts.empty());
      continue;
    }
    EXPECT_EQ(sent[0].body, R"({"reason":"Typed twice"})");
    ASSERT_EQ(page.feedback.toasts.size(), 1u);
    EXPECT_EQ(page.feedback.toasts[0].message, QString::fromUtf8("\u09f31,200.00 old due voided."));
    EXPECT_TRUE(spinUntil([&] { return page.reads() == before + 1; }));
  }
}

TEST(SupplierOldDuesTest, Pictures) {
  test::SuppliersRig rig;
  Json detail = duesSupplierJson(threeStates());
  Json payments = Json::array();
  for (int i = 0; i < 3; ++i) {
    // Payments differ only in id, order number and the last digit of the second, so that they have
    // distinct times.
    payments.push_back(Json{{"id", "pay-" + std::to_string(i)},
                            {"amount", "400.00"},
                            {"method", "CASH"},
                            {"note", "At the warehouse"},
                            {"purchaseOrderNumber", "PO-000" + std::to_string(i + 1)},
                            {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
                            {"createdAt", "2026-12-11T04:00:0" + std::to_string(i) + ".000Z"}});
  }
  detail["payments"] = payments;
  detail["phone"] = "01711000000";
  detail["address"] = "12 Station Road, Dhaka";
  rig.rig.service.on("GET", kDuesSupplierPath, FakeAnswer::json(detail));
  Json lines = Json::array({test::ledgerLine("due:1", "OLD_DUE", "0.00", "1200.00", "1200.00")});
  lines[0]["particulars"] = "Old ledger balance";
  // The page also shows the supplier's statement, which is a read of its own and needs its own
  // answer.
  rig.rig.service.on("GET", "/api/v1/app/pos/suppliers/sup-1/statement",
                     FakeAnswer::json(test::ledgerPage("SUPPLIER", 1, 1, 20, lines)));
  ProviderContainer& c = rig.start();
  // Parsed from the same JSON the page reads, so the dialogs and the voucher show the same
  // supplier as the page.
  const api::SupplierDetailDto supplier = api::SupplierDetailDto::fromJson(detail);
  test::inEachLook(QSize(1280, 1500), [&](QWidget& window, const QString& tag) {
    auto* page = new SupplierScreen(c, QStringLiteral("sup-1"), {}, &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->states()->state() == PageState::content; }));
    test::saveScreenshot(*page, QStringLiteral("supplier_old_dues_page_") + tag);
    delete page;
    // No entry is passed, so the dialog opens for adding; the one below gets an entry and opens as
    // a correction.
    auto* add = new SupplierOldDueDialog(&window, c, supplier, QStringLiteral("BDT"), std::nullopt, nullptr);
    add->show();
    add->amountRow()->input()->insert(QStringLiteral("5000"));
    test::saveScreenshot(*add, QStringLiteral("supplier_old_due_add_") + tag);
    delete add;
    // The front entry is due-1, the one in force, as only such an entry can be corrected.
    auto* fix =
        new SupplierOldDueDialog(&window, c, supplier, QStringLiteral("BDT"), supplier.oldDues.front(), nullptr);
    fix->show();
    test::saveScreenshot(*fix, QStringLiteral("supplier_old_due_correct_") + tag);
    delete fix;
    // The vouchers are drawn as documents at a fixed sheet width, not from the window's widgets,
    // so only the looks with a light tag save them.
    if (tag.endsWith(QStringLiteral("light"))) {
      const PosStrings strings = t(&window);
      const voucher::VoucherSheet sheet = voucherSheet(
          supplier, voucherRows(supplier.payments, QStringLiteral("pay-0")), QStringLiteral("Rongdhonu Fashion"),
          QStringLiteral("01811-000111"), QStringLiteral("BDT"), strings);
      doc::Elements pages = voucher::voucherPages(sheet, strings);
      const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
      // mkpath also succeeds when the folder exists already. Saving an image does not create
      // folders, so this must come first.
      ASSERT_TRUE(QDir().mkpath(dir));
      EXPECT_TRUE(doc::renderToImage(*pages.front(), voucher::kSheetWidth, 1.5, doc::Tone::color)
                      .save(dir + QStringLiteral("/supplier_voucher_") + tag + QStringLiteral(".png")));
      // Forty lines: the second page carries the rest, the total and the signatures.
      std::vector<api::SupplierPaymentDto> many;
      // Copies of the first payment with their own ids and order numbers PO-1000 to PO-1039, so
      // the lines can be told apart across the page break.
      for (int i = 0; i < 40; ++i) {
        api::SupplierPaymentDto p = supplier.payments.front();
        p.id = QStringLiteral("pay-%1").arg(i);
        p.purchaseOrderNumber = QStringLiteral("PO-%1").arg(1000 + i);
        many.push_back(p);
      }
      const doc::Elements longVoucher =
          voucher::voucherPages(voucherSheet(supplier, many, QStringLiteral("Rongdhonu Fashion"), std::nullopt,
                                             QStringLiteral("BDT"), strings),
                                strings);
      // Checked before the last page is drawn, so that back() is known to be page two and not a
      // third or the first.
      ASSERT_EQ(longVoucher.size(), 2u);
      EXPECT_TRUE(doc::renderToImage(*longVoucher.back(), voucher::kSheetWidth, 1.5, doc::Tone::color)
                      .save(dir + QStringLiteral("/supplier_voucher_page2_") + tag + QStringLiteral(".png")));
    }
  });
}

}  // namespace
}  // namespace ivrelt
