// The online listing: the query per card, chip and search, what a product shows and offers, the
// three bodies (the quota's with its explicit nulls and its cap), the quota form's whole-number
// rule, and the screen against the fake service: the permission gates, the selection over a bulk
// change that works and one that fails, the quota dialog, and the screenshots.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/form_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "demo_online.h"
#include "demo_shop.h"
#include "features/inventory/model/online_listing.h"
#include "features/inventory/ui/online_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// Without a quota the onlineStock key is absent, not null, and onlineAvailable equals the 6
// available. With a quota of 2, both onlineStock and onlineAvailable are 2. The quota is not
// limited to what is available, so callers choose sensible numbers.
Json onlineVariantJson(const char* id, std::optional<int> quota = std::nullopt, int onHand = 8) {
  Json j{{"id", id},       {"sku", std::string("SKU-") + id},      {"price", "1200.00"}, {"onHand", onHand},
         {"available", 6}, {"onlineAvailable", quota ? *quota : 6}};
  if (quota) j["onlineStock"] = *quota;
  return j;
}

// The product's own price and stock are fixed and are not summed from the variants passed in.
Json onlineProductJson(const char* id, const char* visibility, Json variants, const char* status = "ACTIVE") {
  return Json{{"id", id},
              {"name", std::string("Product ") + id},
              {"slug", id},
              {"status", status},
              {"onlineVisibility", visibility},
              {"price", "1200.00"},
              {"onHand", 8},
              {"variants", variants}};
}

// The id is always p-1, which the expected tooltip and request path further down rely on.
api::OnlineProductDto onlineProduct(const char* visibility, Json variants = Json::array()) {
  return api::OnlineProductDto::fromJson(onlineProductJson("p-1", visibility, variants));
}

TEST(OnlineListingQuery, CardsChipsAndSearchGoBackToPageOneAndSendOnlyWhatIsSet) {
  // Starting on page 3 makes the return to page 1 visible in each case derived from it.
  const OnlineQuery start{.page = 3, .q = QString(), .visibility = std::nullopt};
  struct Case {
    const char* name;
    OnlineQuery query;
    std::optional<QString> q;
    std::optional<QString> visibility;
  };
  const Case cases[] = {
      {"nothing set", OnlineQuery{}, std::nullopt, std::nullopt},
      {"a search, trimmed", start.searched(QStringLiteral("  tee ")), QStringLiteral("tee"), std::nullopt},
      {"a blank search", start.searched(QStringLiteral("   ")), std::nullopt, std::nullopt},
      {"a chip", start.filtered(QStringLiteral("INQUIRY")), std::nullopt, QStringLiteral("INQUIRY")},
      {"the All chip", start.filtered(QStringLiteral("INQUIRY")).filtered(std::nullopt), std::nullopt, std::nullopt},
      {"a card", start.carded(QStringLiteral("SELLABLE")), std::nullopt, QStringLiteral("SELLABLE")},
      {"the card of the filter set lifts it", start.carded(QStringLiteral("HIDDEN")).carded(QStringLiteral("HIDDEN")),
       std::nullopt, std::nullopt},
      {"another card replaces it", start.carded(QStringLiteral("HIDDEN")).carded(QStringLiteral("SHOWCASE")),
       std::nullopt, QStringLiteral("SHOWCASE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.query.page, 1);
    const api::AppShopOnlineQuery params = onlineParams(c.query);
    // A search that is blank after trimming must come out as no value at all, not as an empty
    // string, so that the parameter is left out of the request.
    EXPECT_EQ(params.q, c.q);
    EXPECT_EQ(params.visibility.has_value(), c.visibility.has_value());
    // The parameter has its own type, so it is compared through the text it turns into as JSON.
    if (params.visibility)
      EXPECT_EQ(QString::fromStdString(params.visibility->toJson().get<std::string>()), *c.visibility);
  }
  // The order of the calls matters: searching resets the page to 1, and atPage then moves within
  // the new result.
  EXPECT_EQ(start.searched(QStringLiteral("x")).atPage(4).page, 4);
  // Zero products still make one page, and 41 at 20 per page round up to 3. The last case would
  // need 2^40 pages, so it shows the cap at 2^20, which is 1048576.
  EXPECT_EQ(onlinePages(0, 20), 1);
  EXPECT_EQ(onlinePages(41, 20), 3);
  EXPECT_EQ(onlinePages(qint64(1) << 40, 1), 1048576);
}

TEST(OnlineListingRows, WhatAProductShowsAndItsRowMenuOffers) {
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* visibility;
    const char* shown;
    QStringList menu;
  };
  // The menu lists the four visibilities in one fixed order and leaves out the current one. An
  // unknown value such as PRIVATE_LINK is read as HIDDEN, so its menu leaves out HIDDEN as well.
  const Case cases[] = {
      {"SELLABLE", "SELLABLE", {"INQUIRY", "SHOWCASE", "HIDDEN"}},
      {"INQUIRY", "INQUIRY", {"SELLABLE", "SHOWCASE", "HIDDEN"}},
      {"SHOWCASE", "SHOWCASE", {"SELLABLE", "INQUIRY", "HIDDEN"}},
      {"HIDDEN", "HIDDEN", {"SELLABLE", "INQUIRY", "SHOWCASE"}},
      {"PRIVATE_LINK", "HIDDEN", {"SELLABLE", "INQUIRY", "SHOWCASE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visibility);
    const api::OnlineProductDto product = onlineProduct(c.visibility);
    EXPECT_EQ(visibilityOf(product), QString::fromLatin1(c.shown));
    EXPECT_EQ(rowMenuVisibilities(product), c.menu);
    // The form starts from the visibility as shown, not from the raw value, so it never holds one
    // that it cannot offer.
    EXPECT_EQ(OnlineQuotaForm(product).visibility(), QString::fromLatin1(c.shown)) << "edits as it shows";
  }

  // One variant with a quota and one without: a single quota is enough for the whole row to say
  // that a quota is set.
  const Json variants = Json::array({onlineVariantJson("v-1", 2), onlineVariantJson("v-2")});
  // Cells are addressed by position: 0 is the product with its status beneath, 3 the visibility, 4
  // the online stock and 5 the menu. Moving a column means changing these numbers and the column 4
  // lookup in the screenshot test.
  const TableRow sold = onlineTableRow(s, onlineProduct("SELLABLE", variants), QStringLiteral("BDT"));
  EXPECT_EQ(sold.cells[4].text, QStringLiteral("8")) << "2 under the quota plus 6";
  EXPECT_EQ(sold.cells[4].sub, QStringLiteral("quota set"));
  EXPECT_FALSE(sold.cells[0].sub.has_value()) << "an active product has no status line";
  EXPECT_EQ(sold.cells[3].text, QStringLiteral("Sold online"));
  EXPECT_EQ(sold.cells[5].tip, QStringLiteral("Online store for Product p-1"));
  const TableRow shown =
      onlineTableRow(s, api::OnlineProductDto::fromJson(onlineProductJson("p-2", "SHOWCASE", variants, "DRAFT")),
                     QStringLiteral("BDT"));
  // These are the variants that gave 8 above, so the dash does not mean that nothing is in stock.
  EXPECT_EQ(shown.cells[4].text, QStringLiteral("—"));
  // Any status line is the raw status text, and it appears here because the product is not active.
  EXPECT_EQ(shown.cells[0].sub, QStringLiteral("DRAFT"));
  EXPECT_EQ(setVisibilityToast(s, QStringLiteral("Tee"), QStringLiteral("SHOWCASE")),
            QStringLiteral("Tee: shown only."));
}

TEST(OnlineListingRows, TheCardsShowADashUntilTheirPageLoadsAndTapThroughTheirFilter) {
  const PosStrings s(QStringLiteral("en"));
  // The view is built with HIDDEN already chosen, so the taps below can show both lifting a filter
  // and replacing one.
  const OnlineQuery query = OnlineQuery{}.filtered(QStringLiteral("HIDDEN"));
  std::optional<OnlineQuery> chosen;
  // The callback only records the query it is handed. The view itself is not changed by a tap, so
  // each tap starts again from the query the view was built with.
  const auto choose = [&](const OnlineQuery& next) { chosen = next; };
  const ListFrameView loading = onlineListView(s, query, AsyncValue<api::OnlinePageDto>::loading(), choose);
  ASSERT_EQ(loading.stats.size(), 4u);
  for (const ListStat& card : loading.stats) EXPECT_EQ(card.value, QStringLiteral("—"));
  EXPECT_EQ(loading.state, PageState::loading);
  // The page has no rows but its counts are not zero. The cards must take their numbers from the
  // counts, while the empty state follows from the missing rows.
  const api::OnlinePageDto page =
      api::OnlinePageDto::fromJson({{"data", Json::array()},
                                    {"total", 0},
                                    {"page", 1},
                                    {"limit", 20},
                                    {"counts", {{"SELLABLE", 5}, {"INQUIRY", 1}, {"SHOWCASE", 0}, {"HIDDEN", 2}}}});
  const ListFrameView loaded = onlineListView(s, query, AsyncValue<api::OnlinePageDto>::data(page), choose);
  // The cards stand in the order SELLABLE, INQUIRY, SHOWCASE, HIDDEN, so index 0 shows 5 and index
  // 3 shows 2.
  EXPECT_EQ(loaded.stats[0].value, QStringLiteral("5"));
  EXPECT_EQ(loaded.stats[3].value, QStringLiteral("2"));
  EXPECT_EQ(loaded.stats[3].hint, QStringLiteral("Shoppers do not see it."));
  EXPECT_EQ(loaded.state, PageState::empty);
  EXPECT_EQ(loaded.emptyTitle, QStringLiteral("No products here"));
  loaded.stats[3].onTap();
  EXPECT_EQ(chosen->visibility, std::nullopt) << "the card of the filter set lifts it";
  // Although the previous tap lifted the filter, this view still carries HIDDEN, and tapping
  // another card replaces it with INQUIRY.
  loaded.stats[1].onTap();
  EXPECT_EQ(chosen->visibility, QStringLiteral("INQUIRY"));
  // A failure with no earlier page has no counts to show, so the cards fall back to the same dash
  // as while loading.
  const ListFrameView failed = onlineListView(
      s, query, AsyncValue<api::OnlinePageDto>::failure(std::make_exception_ptr(std::runtime_error("down"))), choose);
  EXPECT_EQ(failed.state, PageState::failed);
  EXPECT_EQ(failed.stats[0].value, QStringLiteral("—"));
}

TEST(OnlineListingBodies, OneBulkAndQuotaBodiesAsSent) {
  EXPECT_EQ(Json::parse(setVisibilityRequest(QStringLiteral("p-1"), QStringLiteral("INQUIRY")).body.toStdString()),
            (Json{{"visibility", "INQUIRY"}}));
  EXPECT_EQ(setVisibilityRequest(QStringLiteral("p-1"), QStringLiteral("INQUIRY")).method, "PATCH");
  // The ids are given out of alphabetical order on purpose: JSON arrays compare by position, so
  // sorting them anywhere on the way would fail here.
  EXPECT_EQ(Json::parse(bulkVisibilityRequest({"p-3", "p-1", "p-2"}, QStringLiteral("HIDDEN")).body.toStdString()),
            (Json{{"ids", {"p-3", "p-1", "p-2"}}, {"visibility", "HIDDEN"}}))
      << "the ids in tick order";

  // The three variants start with a quota of 4, no quota, and a quota of 1, which covers a
  // changed, an untouched and a switched-off quota in a single body.
  OnlineQuotaForm form(onlineProduct(
      "SELLABLE", Json::array({onlineVariantJson("v-1", 4), onlineVariantJson("v-2"), onlineVariantJson("v-3", 1)})));
  EXPECT_TRUE(form.limited(QStringLiteral("v-1")));
  EXPECT_FALSE(form.limited(QStringLiteral("v-2")));
  EXPECT_EQ(form.quota(QStringLiteral("v-1")), QStringLiteral("4"));
  // A variant without a quota still holds the text "0", so whether it is limited must be read from
  // limited() and not from the text.
  EXPECT_EQ(form.quota(QStringLiteral("v-2")), QStringLiteral("0"));
  // The number is above the cap of 2^30, so the body carries 1073741824 instead of 2000000000.
  form.setQuota(QStringLiteral("v-1"), QStringLiteral("2000000000"));
  // Once the switch is off, the text no longer counts: typing into v-3 afterwards changes what
  // quota() returns, yet null is what gets sent.
  form.setLimited(QStringLiteral("v-3"), false);
  form.setQuota(QStringLiteral("v-3"), QStringLiteral("-5x"));
  // The visibility changed away from sold online: the variants go all the same, as they stand.
  form.setVisibility(QStringLiteral("SHOWCASE"));
  // Each variant is listed, and the ones without a limit carry an explicit null. Leaving the key
  // out would not say that the quota is to be lifted.
  EXPECT_EQ(Json::parse(form.request().body.toStdString()),
            (Json{{"visibility", "SHOWCASE"},
                  {"variants",
                   {{{"variantId", "v-1"}, {"onlineStock", 1073741824}},
                    {{"variantId", "v-2"}, {"onlineStock", nullptr}},
                    {{"variantId", "v-3"}, {"onlineStock", nullptr}}}}}));
  EXPECT_EQ(form.request().path, QStringLiteral("/api/v1/app/pos/online/products/p-1"));
  EXPECT_EQ(form.quota(QStringLiteral("v-3")), QStringLiteral("5")) << "digits only";
}

TEST(OnlineListingBodies, ASwitchedOnQuotaMustHoldAWholeNumber) {
  // Neither variant starts with a quota and v-1 is never touched, so whether the form can be saved
  // depends on v-2 alone.
  OnlineQuotaForm form(onlineProduct("SELLABLE", Json::array({onlineVariantJson("v-1"), onlineVariantJson("v-2")})));
  struct Case {
    const char* typed;
    bool on;
    bool canSave;
    Json sent;
  };
  // Only digits survive: "-3" becomes 3, "007" becomes 7, and "abc" becomes empty, which blocks
  // the save just as an empty field does. With the switch off an empty field is fine and null is
  // sent. In the two rows that cannot be saved, the last value is never compared.
  const Case cases[] = {
      {"12", true, true, 12}, {"", true, false, nullptr}, {"abc", true, false, nullptr},
      {"-3", true, true, 3},  {"", false, true, nullptr}, {"007", true, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The form is reused from case to case, so both the switch and the text are set each time and
    // nothing carries over from the previous row.
    form.setLimited(QStringLiteral("v-2"), c.on);
    form.setQuota(QStringLiteral("v-2"), QString::fromLatin1(c.typed));
    EXPECT_EQ(form.quotaMissing(QStringLiteral("v-2")), !c.canSave);
    EXPECT_EQ(form.canSave(), c.canSave);
    // Variants keep the product's order, so index 1 is v-2. The body is read only when the form
    // allows saving.
    if (c.canSave) EXPECT_EQ(form.body().toJson()["variants"][1]["onlineStock"], c.sent);
  }
}

// The constructor scripts the service, signs in and shows the window but does not create the
// screen. That leaves room for a test to script its own write answers before calling open(). The
// rig is declared before the window, so the window and the screen inside it are destroyed while
// the container still exists.
struct OnlineRig {
  test::SessionRig rig;
  QWidget window;
  OnlineScreen* screen = nullptr;
  explicit OnlineRig(QStringList permissions, const char* locale = "en") {
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "OWNER"},
                                     {"posOnly", false},
                                     {"permissions", Json(permissionsJson(permissions))}}));
    // The total of 43 is the sum of the counts, 20 + 9 + 4 + 10, and needs three pages of 20,
    // although only three rows are sent. The answer is scripted for the path alone, so a search
    // gets the same rows.
    rig.service.on(
        "GET", "/api/v1/app/pos/online/products",
        FakeAnswer::json(
            {{"data",
              Json::array({onlineProductJson("p-1", "SELLABLE", Json::array({onlineVariantJson("v-1", 2)})),
                           onlineProductJson("p-2", "HIDDEN", Json::array({onlineVariantJson("v-2")})),
                           onlineProductJson("p-3", "INQUIRY", Json::array({onlineVariantJson("v-3")}), "DRAFT")})},
             {"total", 43},
             {"page", 1},
             {"limit", 20},
             {"counts", {{"SELLABLE", 20}, {"INQUIRY", 9}, {"SHOWCASE", 4}, {"HIDDEN", 10}}}}));
    rig.startSignedIn({"s-1"});
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(locale)));
    window.resize(1280, 860);
    window.show();
  }
  // The strings are converted to std::string so that Json can build an array from them. An empty
  // list gives an empty array, which is a member without permissions.
  static std::vector<std::string> permissionsJson(const QStringList& permissions) {
    std::vector<std::string> out;
    for (const QString& p : permissions) out.push_back(p.toStdString());
    return out;
  }
  // Waiting for the rows does not wait for the permissions, which arrive in their own answer.
  // Tests that need to manage the listing also wait for mayManage().
  OnlineScreen& open() {
    screen = new OnlineScreen(*rig.container, &window);
    screen->resize(window.size());
    screen->show();
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 3; }));
    return *screen;
  }
  std::vector<FakeRequest> to(const std::string& path) const {
    std::vector<FakeRequest> out;
    // The path must match exactly, so asking for the list does not pick up writes to a single
    // product below it. The query string is held separately and plays no part in the match.
    for (const FakeRequest& r : rig.service.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
};

TEST(OnlineScreen, WithoutShopManageThePageOnlyShows) {
  OnlineRig d({"shop.read"});
  OnlineScreen& screen = d.open();
  EXPECT_FALSE(screen.frame()->table()->ticksShown());
  EXPECT_TRUE(screen.frame()->table()->isColumnHidden(kOnlineMenuColumn));
  EXPECT_EQ(screen.frame()->statCards().size(), 4u);
  // The query is compared as text, so the order of its parameters counts. With no search and no
  // filter set, neither of them appears in it.
  EXPECT_EQ(d.to("/api/v1/app/pos/online/products").front().query, "page=1&limit=20&sortOrder=desc");
}

TEST(OnlineScreen, ABulkChangeEmptiesTheSelectionOnlyWhenItWorks) {
  OnlineRig d({"shop.read", "shop.manage"});
  // The first attempt is refused with 403 and the second succeeds, so a single test sees the
  // selection both kept and emptied.
  d.rig.service.onSequence("POST", "/api/v1/app/pos/online/bulk",
                           {FakeAnswer::json({{"message", "Not allowed"}}, 403), FakeAnswer::json({{"updated", 2}})});
  OnlineScreen& screen = d.open();
  // Ticks and the menu column depend on the permission, so ticking rows has to wait until it has
  // loaded.
  ASSERT_TRUE(spinUntil([&] { return screen.mayManage(); }));
  EXPECT_TRUE(screen.frame()->table()->ticksShown());
  EXPECT_FALSE(screen.frame()->table()->isColumnHidden(kOnlineMenuColumn));
  // p-3 is ticked before p-1, against the order of the rows, so the checks below can tell tick
  // order from row order.
  screen.frame()->table()->toggleTick(QStringLiteral("p-3"));
  screen.frame()->table()->toggleTick(QStringLiteral("p-1"));
  // The selection spans a search.
  screen.setQuery(screen.query().searched(QStringLiteral("Product")));
  EXPECT_EQ(screen.frame()->table()->ticks().all(), (QStringList{"p-3", "p-1"}));
  EXPECT_TRUE(screen.frame()->selectionBar()->isVisibleTo(&screen));
  const std::vector<QPushButton*>& buttons = screen.frame()->bulkButtons();
  ASSERT_EQ(buttons.size(), 4u);
  // The buttons follow the order of the visibilities, so index 3 is HIDDEN, as the body checked at
  // the end confirms.
  buttons[3]->click();
  // Seeing the request is not enough, because its answer may still be on the way. Waiting until
  // the button is no longer busy makes sure the failure has been handled before the selection is
  // checked and the button is clicked again.
  ASSERT_TRUE(spinUntil([&] {
    return d.to("/api/v1/app/pos/online/bulk").size() == 1 && !static_cast<BusyButton*>(buttons[3])->busy();
  }));
  EXPECT_EQ(screen.frame()->table()->ticks().count(), 2) << "a failed change keeps the selection";
  buttons[3]->click();
  ASSERT_TRUE(spinUntil([&] { return screen.frame()->table()->ticks().count() == 0; }));
  const std::vector<FakeRequest> sent = d.to("/api/v1/app/pos/online/bulk");
  ASSERT_EQ(sent.size(), 2u);
  // The second body carries the same ids in the same order, so the retry worked from the selection
  // that the failure left behind.
  EXPECT_EQ(Json::parse(sent[1].body), (Json{{"ids", {"p-3", "p-1"}}, {"visibility", "HIDDEN"}}));
  EXPECT_NE(sent[0].header("idempotency-key"), std::nullopt);
}

TEST(OnlineScreen, TheQuotaDialogSaysAnEmptySwitchedOnQuotaNeedsANumberAndSavesTheBody) {
  OnlineRig d({"shop.read", "shop.manage"});
  d.rig.service.on("PATCH", "/api/v1/app/pos/online/products/p-1", FakeAnswer::empty());
  OnlineScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return screen.mayManage(); }));
  // The call is started without waiting for its result, because the test itself has to operate the
  // dialog while it is open. The dialog is then found by polling the window.
  runDetached(screen.openQuota(QStringLiteral("p-1")));
  OnlineQuotaDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = d.window.findChild<OnlineQuotaDialog*>()) != nullptr; }));
  QLineEdit* quota = dialog->quotaField(QStringLiteral("v-1"));
  ASSERT_TRUE(quota->isVisibleTo(dialog));
  EXPECT_EQ(quota->text(), QStringLiteral("2"));
  // The field is emptied through key events, as a user would do it, so the form hears of the
  // change and can block the save.
  quota->selectAll();
  QTest::keyClick(quota, Qt::Key_Backspace);
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  EXPECT_TRUE(dialog->quotaProblem(QStringLiteral("v-1"))->isVisibleTo(dialog));
  EXPECT_EQ(dialog->quotaProblem(QStringLiteral("v-1"))->text(), QStringLiteral("Write a whole number."));
  // The minus sign and the letter are dropped as they are typed, leaving 5, and the save is
  // allowed again.
  QTest::keyClicks(quota, QStringLiteral("-a5"));
  EXPECT_EQ(quota->text(), QStringLiteral("5"));
  EXPECT_TRUE(dialog->tail()->actionButton()->isEnabled());
  // Leaving sold online hides the quota field but keeps its value: the 5 typed above is still in
  // the body checked at the end.
  dialog->visibilityButton(QStringLiteral("INQUIRY"))->click();
  EXPECT_FALSE(quota->isVisibleTo(dialog)) << "the quotas show only for sold online";
  // The PATCH goes to the product's own path and is not counted here, so a higher count can only
  // come from the list being loaded again.
  const size_t loads = d.to("/api/v1/app/pos/online/products").size();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return d.to("/api/v1/app/pos/online/products").size() > loads; })) << "saved: reloaded";
  const std::vector<FakeRequest> saved = d.to("/api/v1/app/pos/online/products/p-1");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(Json::parse(saved[0].body),
            (Json{{"visibility", "INQUIRY"}, {"variants", {{{"variantId", "v-1"}, {"onlineStock", 5}}}}}));
}

TEST(OnlineScreen, AQuotaSaveWhoseAnswerIsLostGoesAgainAsItWentUnderItsKey) {
  OnlineRig d({"shop.read", "shop.manage"});
  // A 503 does not tell whether the write took effect. The dialog therefore has to repeat exactly
  // the same request, so that the key lets the service recognise it as the same write.
  d.rig.service.onSequence("PATCH", "/api/v1/app/pos/online/products/p-1",
                           {FakeAnswer::json({{"message", "Busy"}}, 503), FakeAnswer::empty()});
  OnlineScreen& screen = d.open();
  ASSERT_TRUE(spinUntil([&] { return screen.mayManage(); }));
  runDetached(screen.openQuota(QStringLiteral("p-1")));
  OnlineQuotaDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = d.window.findChild<OnlineQuotaDialog*>()) != nullptr; }));
  // The guarded pointer turns null when the dialog is deleted, which is the sign that the second
  // attempt succeeded.
  QPointer<OnlineQuotaDialog> alive(dialog);
  dialog->tail()->actionButton()->click();
  // Both conditions are needed: the dialog must have locked its fields, and the first write must
  // be over before the button is clicked again.
  ASSERT_TRUE(spinUntil([&] { return dialog->frozen() && !dialog->writing(); }));
  EXPECT_TRUE(dialog->quotaField(QStringLiteral("v-1"))->isReadOnly()) << "nothing changes what was sent";
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
  const std::vector<FakeRequest> sent = d.to("/api/v1/app/pos/online/products/p-1");
  ASSERT_EQ(sent.size(), 2u);
  // The bodies are compared as raw text, not as parsed JSON, so even a different key order would
  // count as a change.
  EXPECT_EQ(sent[1].body, sent[0].body);
  // Without this check two missing headers would compare as equal and the next line would prove
  // nothing.
  ASSERT_TRUE(sent[0].header("idempotency-key").has_value());
  EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
}

TEST(OnlineScreenshot, ThePageWithASelectionAndTheQuotaDialogInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  // The list comes from the demo shop instead of the small fixtures, which gives the pictures a
  // fuller page.
  demo::scriptOnline(rig.service, std::make_shared<demo::DemoShop>());
  rig.service.on(
      "GET", "/api/v1/app/me/access",
      FakeAnswer::json(
          {{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {"shop.read", "shop.manage"}}}));
  rig.startSignedIn({"s-1"});
  test::inEachLook(QSize(1366, 900), [&](QWidget& window, const QString& tag) {
    auto* screen = new OnlineScreen(*rig.container, &window);
    screen->resize(window.size());
    screen->show();
    // Rows 1 and 2 are ticked below, which needs both the loaded rows and the permission to
    // manage.
    ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() > 3 && screen->mayManage(); }));
    screen->frame()->table()->toggleTick(screen->rows()->idAt(1));
    screen->frame()->table()->toggleTick(screen->rows()->idAt(2));
    test::saveScreenshot(window, QStringLiteral("online_page_") + tag);
    // The first product with a quota set, sold online.
    QString quoted;
    // The row is recognised by the text under its stock cell, looked up in the screen's current
    // language, so the search works in each look. It stops at the first match.
    for (int row = 0; row < screen->rows()->rowCount() && quoted.isEmpty(); ++row) {
      if (screen->rows()->index(row, 4).data(subRole).toString() == t(screen)("sf.online.quotaSet"))
        quoted = screen->rows()->idAt(row);
    }
    ASSERT_FALSE(quoted.isEmpty());
    runDetached(screen->openQuota(quoted));
    OnlineQuotaDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = window.findChild<OnlineQuotaDialog*>()) != nullptr; }));
    // The variant is copied, so its id stays usable whatever happens to the form while the field
    // is edited.
    const api::OnlineVariantDto first = dialog->form().product().variants.front();
    // The quota is emptied before the picture is taken, so the dialog is shown with a field that
    // still needs a number.
    dialog->quotaField(first.id)->selectAll();
    QTest::keyClick(dialog->quotaField(first.id), Qt::Key_Backspace);
    test::saveScreenshot(*dialog, QStringLiteral("online_quota_") + tag);
    // The dialog goes before the screen that opened it, and both are gone before the next look
    // builds its own.
    delete dialog;
    delete screen;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
