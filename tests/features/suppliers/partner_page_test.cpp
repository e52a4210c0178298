// The partner page: signed changes, the rights of its actions, the set-off's rule, item lines,
// and against the fake service the set-off's body and key, the reversal's reason, unlinking and
// the notice of a statement cut at its line limit.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <vector>

#include "core/access/shop_access.h"
#include "core/ui/busy_button.h"
#include "core/ui/cancel_dialog.h"
#include "core/ui/data_table.h"
#include "core/ui/form_rows.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/table_model.h"
#include "features/suppliers/model/partner_page.h"
#include "features/suppliers/ui/partner_screen.h"
#include "suppliers_rig.h"
#include "support/recording_feedback.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kStatementPath[] = "/api/v1/app/pos/partners/sup-1/statement";
constexpr char kSetoffPath[] = "/api/v1/app/pos/partners/sup-1/setoffs";

// The figures fit together: 400.00 owed less 150.00 due back leaves a net of 250.00, and the
// default set-off limit is the smaller debt, 150.00. Passing "0.00" gives a partner with nothing
// to set off.
Json partnerPageJson(const std::string& canSetOff = "150.00") {
  return Json{{"supplierId", "sup-1"},  {"customerId", "c-1"}, {"name", "Corner Store"},
              {"youOwe", "400.00"},     {"theyOwe", "150.00"}, {"net", "250.00"},
              {"canSetOff", canSetOff}, {"isActive", true},    {"phone", "01711000000"}};
}

// The amount is 100.00 whatever a test sends, which lets a test tell the answered amount from the
// typed one.
Json partnerSetoffJson(const std::string& id, const std::string& status) {
  return Json{{"id", id},
              {"number", "SO-" + id},
              {"supplierId", "sup-1"},
              {"customerId", "c-1"},
              {"amount", "100.00"},
              {"status", status},
              {"by", Json{{"id", "u1"}, {"name", "Owner"}}},
              {"createdAt", "2026-12-05T04:00:00.000Z"}};
}

// The quantity comes in as Json, so that 2 stays a whole number and 2.5 a fraction. Without a
// variant the key is left out, not sent as null.
Json partnerItemJson(const std::string& name, Json quantity, const char* variant = nullptr) {
  Json i{{"name", name}, {"sku", "SKU"}, {"quantity", std::move(quantity)}, {"unitPrice", "180.00"}};
  if (variant != nullptr) i["variantLabel"] = variant;
  return i;
}

// The keys in extra replace the defaults of the same name, so a line states just what sets it
// apart: a payment, for example, turns youOwe from "150.00" into "-150.00".
Json partnerLineJson(const std::string& id, const std::string& kind, Json extra = Json::object()) {
  Json l{{"id", id},          {"kind", kind},         {"at", "2026-12-04T04:00:00.000Z"},
         {"theyOwe", "0.00"}, {"youOwe", "150.00"},   {"debit", "0.00"},
         {"credit", "0.00"},  {"netAfter", "250.00"}, {"items", Json::array()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) l[it.key()] = it.value();
  return l;
}

// One line with items and two without, and three set-offs of which the last has a status the page
// does not know. Tests rely on these positions, so a new entry belongs at the end.
Json partnerStatementJson(bool truncated, Json partner = partnerPageJson()) {
  Json items = Json::array();
  // Eight items are more than the six that a row shows, and the second has a fractional quantity.
  for (int i = 0; i < 8; ++i)
    items.push_back(partnerItemJson("Tea " + std::to_string(i), i == 1 ? Json(2.5) : Json(2)));
  return Json{
      {"partner", std::move(partner)},
      {"from", "2026-09-18T00:00:00.000Z"},
      {"to", "2026-12-17T00:00:00.000Z"},
      {"openingNet", "0.00"},
      {"closingNet", "250.00"},
      {"debit", "150.00"},
      {"credit", "400.00"},
      {"data", Json::array({partnerLineJson("l1", "PURCHASE", Json{{"reference", "PO-0001"}, {"items", items}}),
                            partnerLineJson("l2", "SUPPLIER_PAYMENT",
                                            Json{{"method", "BANK"}, {"youOwe", "-150.00"}, {"theyOwe", "0.00"}}),
                            partnerLineJson("l3", "SALE_ON_DUE", Json{{"theyOwe", "150.00"}, {"youOwe", "0.00"}})})},
      {"total", 3},
      {"page", 1},
      {"limit", 200},
      {"truncated", truncated},
      {"setoffs", Json::array({partnerSetoffJson("1", "ACTIVE"), partnerSetoffJson("2", "REVERSED"),
                               partnerSetoffJson("3", "ODD")})}};
}

TEST(PartnerPageTest, ChangesReadSignedAndItemLinesKeepTheQuantityAndPriceAsSent) {
  struct SignedCase {
    const char* amount;
    const char* want;
  };
  // Zero reads as a dash with no currency, a bare "150" gains its two decimals, and a negative
  // amount gets the true minus sign U+2212 in place of the hyphen it was sent with.
  for (const SignedCase& c : {SignedCase{"0.00", "\u2014"}, SignedCase{"150", "+\u09f3150.00"},
                              SignedCase{"-150.00", "\u2212\u09f3150.00"}}) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(signedChange(QString::fromLatin1(c.amount), QStringLiteral("BDT")), QString::fromUtf8(c.want));
  }
  // A whole quantity shows no decimals, while the price keeps the two it was sent with.
  EXPECT_EQ(partnerItemLine(api::PartnerStatementItemDto::fromJson(partnerItemJson("Tea", 2))),
            QString::fromUtf8("2 \u00d7 Tea @ 180.00"));
  EXPECT_EQ(partnerItemLine(api::PartnerStatementItemDto::fromJson(partnerItemJson("Tea", 2.5, "500g"))),
            QString::fromUtf8("2.5 \u00d7 Tea (500g) @ 180.00"));

  const PosStrings s(QStringLiteral("en"));
  const api::PartnerStatementDto st = api::PartnerStatementDto::fromJson(partnerStatementJson(false));
  // The statement's first line is the purchase, the one that carries a reference and the eight
  // items.
  const TableRow purchase = partnerStatementRow(s, st.data[0], QStringLiteral("BDT"));
  EXPECT_EQ(purchase.cells[1].text, QString::fromUtf8("Purchase \u00b7 PO-0001"));
  EXPECT_FALSE(purchase.cells[1].sub.has_value()) << "the items are not run together on one line";
  std::vector<QString> six;
  // Builds the expected lines from the fixture's rule: 2 of each item, but 2.5 of number 1.
  for (int i = 0; i < 6; ++i) {
    six.push_back(QString::fromLatin1(i == 1 ? "2.5" : "2") + QString::fromUtf8(" \u00d7 Tea ") + QString::number(i) +
                  QStringLiteral(" @ 180.00"));
  }
  EXPECT_EQ(purchase.cells[1].lines, six) << "eight items show the first six, one line each";
  EXPECT_TRUE(partnerStatementRow(s, st.data[1], QStringLiteral("BDT")).cells[1].lines.empty()) << "no items";
  EXPECT_EQ(partnerStatementRow(s, st.data[1], QStringLiteral("BDT")).cells[1].text,
            QString::fromUtf8("Payment to supplier \u00b7 Bank transfer"));
  EXPECT_EQ(partnerStatementRow(s, st.data[2], QStringLiteral("BDT")).cells[1].text, QStringLiteral("Sale on due"));
  // A kind without wording of its own is shown by its raw name.
  const api::PartnerStatementLineDto odd = api::PartnerStatementLineDto::fromJson(partnerLineJson("l9", "NEW_KIND"));
  EXPECT_EQ(partnerLineLabel(s, odd), QStringLiteral("NEW_KIND")) << "never an empty label";
}

// Managing a partner touches both purchases and dues, so one of the two rights gives nothing.
// Reversing takes shop.manage on top of both.
TEST(PartnerPageTest, RightsNeedBothManageRightsAndReversingTheShopsToo) {
  struct Case {
    const char* name;
    std::optional<std::vector<const char*>> permissions;  // none: access not loaded
    PartnerRights want;
  };
  // The wanted rights default to none, so the first two cases expect neither managing nor
  // reversing.
  const Case cases[] = {
      {"access loading", std::nullopt, {}},
      {"purchases only", std::vector<const char*>{"purchases.manage"}, {}},
      {"both manage rights", std::vector<const char*>{"purchases.manage", "dues.manage"}, {.manage = true}},
      {"and the shop's",
       std::vector<const char*>{"purchases.manage", "dues.manage", "shop.manage"},
       {.manage = true, .reverse = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ShopAccess> access;
    if (c.permissions) {
      Json permissions = Json::array();
      for (const char* p : *c.permissions) permissions.push_back(p);
      access = ShopAccess(api::AppAccessDto::fromJson(
          Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
    }
    // A null pointer stands for access that has not loaded yet, and must give no rights.
    EXPECT_EQ(partnerRights(c.permissions ? &access : nullptr), c.want);
  }
  struct Ready {
    const char* amount;
    bool ready;
  };
  // Tried against a limit of 150.00, which may itself be set off while 150.01 may not. Zero, a
  // negative amount, a lone point and an empty text are not ready, and fewer than two decimals are
  // accepted.
  for (const Ready& c : {Ready{"150.01", false}, Ready{"0", false}, Ready{"-5", false}, Ready{".", false},
                         Ready{"", false}, Ready{"150", true}, Ready{"150.00", true}, Ready{"20.5", true}}) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(setoffReady(QString::fromLatin1(c.amount), QStringLiteral("150.00")), c.ready);
  }
}

// Opens the partner page over the suppliers rig, records the feedback it gives and the pages it
// leads to, and counts how often the statement was read.
struct PartnerPageRig {
  explicit PartnerPageRig(std::vector<std::string> permissions = {"shop.read", "purchases.manage", "dues.manage",
                                                                  "shop.manage"})
      : rig(std::move(permissions)) {}
  // The statement is scripted before start(), so the first load already finds it. Other routes a
  // test needs are set on the service before this call.
  PartnerScreen* open(Json statement) {
    rig.rig.service.on("GET", kStatementPath, FakeAnswer::json(statement));
    ProviderContainer& c = rig.start();
    auto* screen = new PartnerScreen(
        c, QStringLiteral("sup-1"),
        {.open = [this](const QString& to) { opened.push_back(to); }, .feedback = &feedback}, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    return screen;
  }
  // Waits for a dialog of the given type under the window. Hidden ones are passed over, since a
  // closed dialog may still be a child there. It returns null when none shows up in time, so
  // callers check the result before using it.
  template <class Dialog>
  Dialog* shown() {
    Dialog* found = nullptr;
    spinUntil([&] {
      for (Dialog* d : rig.window.findChildren<Dialog*>())
        if (d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }
  // Tests take this number before an action and expect one more afterwards to prove that the
  // statement was reloaded.
  std::size_t reads() const { return rig.requests("GET", kStatementPath).size(); }
  test::SuppliersRig rig;
  test::RecordingFeedback feedback;
  std::vector<QString> opened;
};

TEST(PartnerPageTest, TheHeadingAndSetoffsFollowTheRightsAndATruncatedStatementSaysSo) {
  struct Case {
    const char* name;
    std::vector<std::string> permissions;
    bool truncated;
    bool manage;
    bool reverse;
  };
  // The rights grow from case to case: the viewer gets neither action, the manager may set off and
  // unlink, and the owner may also reverse.
  const Case cases[] = {
      {"a viewer of a full statement", {"shop.read"}, false, false, false},
      {"a partner manager", {"shop.read", "purchases.manage", "dues.manage"}, true, true, false},
      {"the owner", {"shop.read", "purchases.manage", "dues.manage", "shop.manage"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, because the permissions are fixed when it is built.
    PartnerPageRig page(c.permissions);
    PartnerScreen* screen = page.open(partnerStatementJson(c.truncated));
    EXPECT_FALSE(screen->suppliersButton()->isHidden());
    EXPECT_EQ(!screen->unlinkButton()->isHidden(), c.manage);
    EXPECT_EQ(!screen->adjustButton()->isHidden(), c.manage);
    // Asks only about the notice and its parents up to the screen, so the answer does not hang on
    // the window being shown.
    EXPECT_EQ(screen->truncatedNotice()->isVisibleTo(screen), c.truncated);
    ASSERT_EQ(screen->setoffRows()->rowCount(), 3);
    EXPECT_EQ(screen->setoffRows()->rowAt(0).cells[2].text, QStringLiteral("Set off"));
    // The mark to reverse stands on the active set-off alone, and there only for someone who may
    // reverse.
    EXPECT_EQ(!screen->setoffRows()->rowAt(0).cells[kPartnerReverseColumn].marks.empty(), c.reverse);
    // The REVERSED row and the one with an unknown status are treated alike, so a status the page
    // cannot read never offers a reversal, even to the owner.
    for (int row : {1, 2}) {
      EXPECT_EQ(screen->setoffRows()->rowAt(row).cells[2].text, QStringLiteral("Reversed")) << "an unknown status too";
      EXPECT_TRUE(screen->setoffRows()->rowAt(row).cells[kPartnerReverseColumn].marks.empty());
    }
  }
  PartnerPageRig none;
  // This partner has a limit of 0.00: the owner still sees the button, but cannot press it.
  PartnerScreen* screen = none.open(partnerStatementJson(false, partnerPageJson("0.00")));
  EXPECT_FALSE(screen->adjustButton()->isEnabled()) << "nothing to set off";
  // The table is reached as the parent of its row model; the cast gives null if that ever changes,
  // which the check below catches.
  auto* lines = qobject_cast<DataTable*>(screen->lineRows()->parent());
  ASSERT_NE(lines, nullptr);
  EXPECT_GT(lines->rowHeight(0), lines->rowHeight(1)) << "the purchase's items stand one under another";
  // Neither of the other two lines has items, so they keep the same plain height.
  EXPECT_EQ(lines->rowHeight(1), lines->rowHeight(2));
}

TEST(PartnerPageTest, ASetoffKeepsOneKeyOverAFailedTrySendsNoBlankNoteAndANewOpeningHasANewKey) {
  PartnerPageRig page;
  // The first try is refused as busy and the second succeeds, so one opening of the dialog sends
  // two requests.
  page.rig.rig.service.onSequence(
      "POST", kSetoffPath,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 503),
       FakeAnswer::json(Json{{"setoff", partnerSetoffJson("9", "ACTIVE")}, {"partner", partnerPageJson()}}, 201)});
  PartnerScreen* screen = page.open(partnerStatementJson(false));
  const std::size_t before = page.reads();
  screen->adjustButton()->click();
  auto* dialog = page.shown<SetoffDialog>();
  ASSERT_NE(dialog, nullptr);
  // The dialog may be deleted once the second try succeeds, and this pointer then turns null.
  QPointer<SetoffDialog> first(dialog);
  EXPECT_EQ(dialog->amountRow()->input()->text(), QStringLiteral("150.00")) << "the whole possible amount";
  // Three spaces as a note must leave the note out of the body altogether.
  dialog->noteRow()->input()->insert(QStringLiteral("   "));
  BusyButton* go = dialog->tail()->actionButton();
  for (std::size_t press = 1; press <= 2; ++press) {
    go->click();
    // The order of the checks matters: go belongs to the dialog, so its busy state may be asked
    // only while first is still there. Waiting for it to be free also keeps the second press from
    // landing on a button that is still working.
    ASSERT_TRUE(
        spinUntil([&] { return page.rig.requests("POST", kSetoffPath).size() == press && (!first || !go->busy()); }));
  }
  // Exactly one more read: the failed try reloads nothing.
  ASSERT_TRUE(spinUntil([&] { return page.reads() == before + 1; })) << "a set-off reloads the statement";
  const std::vector<FakeRequest> posts = page.rig.requests("POST", kSetoffPath);
  const std::string key = posts[0].header("idempotency-key").value_or("");
  // rfind from position 0 gives 0 only when the key starts with this prefix.
  EXPECT_EQ(key.rfind("setoff-", 0), 0u);
  for (const FakeRequest& p : posts) {
    // The same key on both tries lets a server recognise the second as a repeat and not as another
    // set-off.
    EXPECT_EQ(p.header("idempotency-key"), key);
    // The field's "150.00" is sent as the number 150, and there is no note key for the blanks.
    EXPECT_EQ(p.body, R"({"amount":150})");
  }
  ASSERT_EQ(page.feedback.toasts.size(), 1u);
  // The toast tells the 100.00 of the answer, not the 150.00 that was asked for.
  EXPECT_EQ(page.feedback.toasts[0].message, QString::fromUtf8("Set off \u09f3100.00 as SO-9"));
  // The old dialog has to be out of sight first, or shown() below could find it again.
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  screen->adjustButton()->click();
  auto* again = page.shown<SetoffDialog>();
  ASSERT_NE(again, nullptr);
  // A new opening is a new set-off; with the old key it could be taken for a repeat of the first
  // one.
  EXPECT_NE(again->openingKey().value().toStdString(), key);
  again->reject();
}

TEST(PartnerPageTest, ABlankReasonReversesNothingAndUnlinkingOpensTheList) {
  PartnerPageRig page;
  constexpr char kReversePath[] = "/api/v1/app/pos/setoffs/1/reverse";
  page.rig.rig.service.on(
      "POST", kReversePath,
      FakeAnswer::json(Json{{"setoff", partnerSetoffJson("1", "REVERSED")}, {"partner", partnerPageJson()}}));
  page.rig.rig.service.on("DELETE", "/api/v1/app/pos/suppliers/sup-1/link", FakeAnswer::json(Json::object()));
  PartnerScreen* screen = page.open(partnerStatementJson(false));
  // Read after the page has loaded, so that the reversal's own reload is the one extra read
  // expected below.
  const std::size_t before = page.reads();
  bool done = false;
  // The lambda is a coroutine that uses its captures through press, so press and the task must
  // both live until done is set.
  auto press = [&]() -> QCoro::Task<> {
    co_await screen->reverse(QStringLiteral("1"));
    done = true;
  };
  // A QCoro task starts running at once and stops at its first real wait, here the prompt, which
  // leaves the test free to work the dialog.
  QCoro::Task<> task = press();
  auto* prompt = page.shown<CancelDialog>();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Reverse SO-1?"));
  EXPECT_FALSE(prompt->confirmButton()->isEnabled());
  prompt->reasonField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(prompt->confirmButton()->isEnabled()) << "blanks are no reason";
  // A click on the disabled button must do nothing, which the empty request list then confirms.
  prompt->confirmButton()->click();
  EXPECT_TRUE(page.rig.requests("POST", kReversePath).empty());
  prompt->reasonField()->setText(QStringLiteral(" Wrong amount "));
  prompt->confirmButton()->click();
  ASSERT_TRUE(spinUntil([&] { return done; }));
  const std::vector<FakeRequest> sent = page.rig.requests("POST", kReversePath);
  ASSERT_EQ(sent.size(), 1u);
  // The blanks around the reason are cut off before it is sent as the note.
  EXPECT_EQ(sent[0].body, R"({"note":"Wrong amount"})");
  // A reversal that succeeds gives no toast; the reloaded statement is what shows it.
  EXPECT_TRUE(page.feedback.toasts.empty());
  EXPECT_TRUE(spinUntil([&] { return page.reads() == before + 1; }));

  // Put in the queue before the press, because unlinking asks for confirmation first and this is
  // the yes it gets.
  page.feedback.answers.push_back(true);
  screen->unlinkButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !page.opened.empty(); }));
  // The partner's page has lost its subject after unlinking, so the list of partners is opened
  // instead.
  EXPECT_EQ(page.opened, (std::vector<QString>{QStringLiteral("/shop/partners")}));
  EXPECT_EQ(page.rig.requests("DELETE", "/api/v1/app/pos/suppliers/sup-1/link").size(), 1u);
  EXPECT_TRUE(page.feedback.toasts.empty());
}

TEST(PartnerPageTest, ARefusedOrUnconfirmedUnlinkKeepsThePage) {
  constexpr char kUnlinkPath[] = "/api/v1/app/pos/suppliers/sup-1/link";
  struct Case {
    const char* name;
    bool confirm;
    std::size_t sent;
    std::size_t problems;
  };
  // Without a yes no request goes out and no problem is told; a refusal by the service costs one
  // request and reports one problem.
  for (const Case& c : {Case{"not confirmed", false, 0, 0}, Case{"refused", true, 1, 1}}) {
    SCOPED_TRACE(c.name);
    PartnerPageRig page;
    page.rig.rig.service.on(
        "DELETE", kUnlinkPath,
        FakeAnswer::json(Json{{"statusCode", 409}, {"code", "HAS_OPEN_SETOFFS"}, {"message", "No"}}, 409));
    PartnerScreen* screen = page.open(partnerStatementJson(false));
    page.feedback.answers.push_back(c.confirm);
    screen->unlinkButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page.feedback.questions.size() == 1; }));
    // Only the refused case has something more to wait for.
    if (c.sent > 0) ASSERT_TRUE(spinUntil([&] { return page.feedback.problems.size() == c.problems; }));
    // Gives queued work the chance to run, so that a request or a change of page that should not
    // happen would be seen by the checks below.
    test::drainEvents();
    EXPECT_EQ(page.rig.requests("DELETE", kUnlinkPath).size(), c.sent);
    EXPECT_EQ(page.feedback.problems.size(), c.problems);
    // In both cases the page must not lead away, since the link still stands.
    EXPECT_TRUE(page.opened.empty());
  }
}

TEST(PartnerPageTest, Pictures) {
  test::SuppliersRig rig({"shop.read", "purchases.manage", "dues.manage", "shop.manage"});
  // The truncated statement is used so that the notice about the line limit is in the picture too.
  rig.rig.service.on("GET", kStatementPath, FakeAnswer::json(partnerStatementJson(true)));
  ProviderContainer& c = rig.start();
  test::inEachLook(QSize(1280, 1000), [&](QWidget& window, const QString& tag) {
    auto* page = new PartnerScreen(c, QStringLiteral("sup-1"), {}, &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->states()->state() == PageState::content; }));
    test::saveScreenshot(*page, QStringLiteral("partner_page_") + tag);
    // Removed first, so that the set-off dialog is pictured without the page behind it.
    delete page;
    // Built straight from the partner fixture, without pressing the page's button, so its picture
    // needs no further requests scripted here.
    auto* setoff =
        new SetoffDialog(&window, c, api::TradePartnerDto::fromJson(partnerPageJson()), QStringLiteral("BDT"), nullptr);
    setoff->show();
    test::saveScreenshot(*setoff, QStringLiteral("partner_setoff_") + tag);
    delete setoff;
  });
}

}  // namespace
}  // namespace ivrelt
