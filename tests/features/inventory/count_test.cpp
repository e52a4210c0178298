// The stock count: what a find takes from a look-up, one line per variant and location in the
// order found, the counted field and its difference, an empty field never applied, and the
// apply against the fake service: one request per location in turn, skipped lines kept with
// their reason, a failure stopping the later locations, one refresh whatever happened.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/theme_fonts.h"
#include "features/inventory/model/stock_count.h"
#include "features/inventory/ui/count_dialog.h"
#include "inventory_fixtures.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::level;
using test::spinUntil;

// Stands in for the screen's invalidator and refreshes nothing: it appends the name of what it is
// given to one list, in call order. Providers and families share that list, so a test can count
// how often a refresh touched a given name.
struct CountInvalidations final : Invalidator {
  void invalidate(const ProviderHandle& provider) override { names.push_back(provider.name()); }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name()); }
  std::vector<std::string> names;
};

// Feeds chooseFound a result list and the typed text, and checks which of three outcomes it picks:
// no level, a single level taken at once, or a picker. The results play the part of the service's
// answer, so no request is made here.
TEST(StockCountFind, OneSkuMatchThenALoneResultElseThePickerOverAll) {
  const api::StockLevelDto tee = level({.variant = "tee"});
  const api::StockLevelDto teeBack = level({.variant = "tee", .location = "loc-2"});
  const api::StockLevelDto cap = level({.variant = "cap"});
  struct Case {
    const char* name;
    std::vector<api::StockLevelDto> results;
    const char* text;
    FindChoice::Kind kind;
    const char* variant;
  };
  // level() builds the SKU as "SKU-" plus the variant, so "sku-TEE" has to match "SKU-tee" without
  // regard to case, and it wins although cap comes first in the list. A lone result is taken even
  // when its SKU is not the typed text. "SKU-tee" fits two locations, so the choice goes to the
  // picker instead of guessing one of them.
  const Case cases[] = {
      {"nothing", {}, "x", FindChoice::Kind::none, ""},
      {"one SKU match among several, any case", {cap, tee}, "sku-TEE", FindChoice::Kind::one, "tee"},
      {"one result of another SKU", {cap}, "shirt", FindChoice::Kind::one, "cap"},
      {"two results of one SKU: the picker with all", {tee, teeBack, cap}, "SKU-tee", FindChoice::Kind::pick, ""},
      {"several without a SKU match", {tee, cap}, "cotton", FindChoice::Kind::pick, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FindChoice choice = chooseFound(c.results, QString::fromLatin1(c.text));
    EXPECT_EQ(choice.kind, c.kind);
    // The level is read for Kind::one alone. The other rows leave variant empty and check nothing
    // but the kind.
    if (c.kind == FindChoice::Kind::one) EXPECT_EQ(choice.level->variantId, QString::fromLatin1(c.variant));
  }
}

// Follows one model through taking, editing and dropping lines. The steps build on each other: the
// edits below address b@loc-1, which is index 1 because it was taken second.
TEST(StockCountLines, KeyedByVariantAndLocationInTheOrderFoundAndNeverAppliedEmpty) {
  StockCountModel model;
  EXPECT_FALSE(model.canApply()) << "no line";
  // take returns the index of the line, whether it was just added or already there, so a caller
  // can go to it. The key is variant and location together, which is why variant a gets both index
  // 0 and index 2.
  EXPECT_EQ(model.take(level({.variant = "a", .location = "loc-2", .quantity = 4})), 0u);
  EXPECT_EQ(model.take(level({.variant = "b", .quantity = 10})), 1u);
  EXPECT_EQ(model.take(level({.variant = "a", .quantity = 6})), 2u)
      << "the same variant elsewhere is a line of its own";
  EXPECT_EQ(model.take(level({.variant = "a", .location = "loc-2", .quantity = 4})), 0u) << "found again: its place";
  ASSERT_EQ(model.lines().size(), 3u);
  // Locations come in the order of their first line: loc-2 from the first take, then loc-1 from
  // the second. The third line is at loc-1 too and adds no second group.
  EXPECT_EQ(model.groups(), (std::vector<QString>{"loc-2", "loc-1"}));
  EXPECT_TRUE(model.canApply());

  struct Case {
    const char* typed;
    const char* kept;
    int delta;
  };
  // The differences are against a stock of 10. In "1২2" the Bengali digit is dropped rather than
  // converted, leaving 12 and a difference of 2. Nine digits are cut to the first seven, and
  // 1234567 less 10 gives 1234557.
  const Case cases[] = {
      {"13", "13", 3}, {"7", "7", -3}, {"10", "10", 0}, {"1২2", "12", 2}, {"123456789", "1234567", 1234557}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    model.setCounted(QStringLiteral("b@loc-1"), QString::fromUtf8(c.typed));
    EXPECT_EQ(model.lines()[1].counted, QString::fromLatin1(c.kept));
    EXPECT_EQ(model.lines()[1].delta(), c.delta);
  }
  // An empty field counts as 0 in the difference, 0 less 10, yet it blocks the apply for the whole
  // model. Dropping that one line is enough to allow it again, since the others still hold the
  // quantity they were taken with.
  model.setCounted(QStringLiteral("b@loc-1"), QString());
  EXPECT_EQ(model.lines()[1].delta(), -10) << "an emptied field is the whole stock off";
  EXPECT_FALSE(model.canApply()) << "and is never applied";
  model.drop(QStringLiteral("b@loc-1"));
  EXPECT_TRUE(model.canApply());
  // With b dropped, the body for loc-1 holds just variant a with its untouched count of 6, sent as
  // a number. Variant a at loc-2 is left out, because a body covers a single location.
  EXPECT_EQ(
      model.body(QStringLiteral("loc-1"), QStringLiteral("Stock count")).toJson(),
      (Json{{"locationId", "loc-1"}, {"lines", {{{"variantId", "a"}, {"counted", 6}}}}, {"reason", "Stock count"}}));
}

// Runs an apply over three locations where the first answer skips a line and the second is a
// refusal. It checks what was sent, which lines stay in the model and how often the views are
// refreshed.
TEST(StockCountApply, OneRequestPerLocationInTurnAndAFailureKeepsTheRest) {
  test::FakeService service;
  std::vector<std::string> bodies;
  int calls = 0;
  // Declared after bodies and calls, so it is destroyed before them. The handler below holds
  // references to both, and they have to outlive any use of it.
  const test::StopAtScopeEnd stop(service);
  service.on("POST", "/api/v1/app/inventory/count", [&](const FakeRequest& r) {
    bodies.push_back(r.body);
    ++calls;
    // The first request succeeds but names b as skipped; any later one gets a 400. Counting calls
    // ties the answers to the order of the requests, not to the location in the body.
    if (calls == 1) {
      return FakeAnswer::json({{"counted", 1},
                               {"changed", 1},
                               {"skipped", Json::array({{{"variantId", "b"}, {"reason", "Held for orders"}}})}});
    }
    return FakeAnswer::json({{"message", "Location closed"}}, 400);
  });
  auto http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  auto model = std::make_shared<StockCountModel>();
  // The two lines of loc-1 are taken with loc-2 between them, so the request for loc-1 has to
  // gather lines that are not next to each other. The locations go out as loc-1, loc-2, loc-3.
  model->take(level({.variant = "a"}));
  model->take(level({.variant = "c", .location = "loc-2"}));
  model->take(level({.variant = "b"}));
  model->take(level({.variant = "d", .location = "loc-3"}));
  auto invalidations = std::make_shared<CountInvalidations>();
  const CountApplied applied =
      test::run(StockCountModel::apply(model, keyedSender(http), invalidations, QStringLiteral("Stock count")));
  ASSERT_EQ(bodies.size(), 2u) << "the third location is never sent after the second failed";
  EXPECT_EQ(Json::parse(bodies[0])["lines"].size(), 2u) << "both lines of the first location in one request";
  EXPECT_EQ(Json::parse(bodies[1])["locationId"], "loc-2");
  // One line was counted in the first answer, and the failed second request adds nothing to the
  // total. The problem is returned beside the total, so the part that was stored is still
  // reported.
  EXPECT_EQ(applied.total, 1);
  ASSERT_TRUE(applied.problem.has_value());
  // Of the four lines just a@loc-1 is gone, as it was sent and not skipped. b stays because the
  // service skipped it, c because its request failed and d because it was not sent. The remaining
  // lines keep the order in which they were found.
  QStringList left;
  for (const CountLine& line : model->lines()) left.push_back(line.key());
  EXPECT_EQ(left, (QStringList{"c@loc-2", "b@loc-1", "d@loc-3"}));
  EXPECT_EQ(model->lines()[1].skipped, QStringLiteral("Held for orders"));
  EXPECT_EQ(std::count(invalidations->names.begin(), invalidations->names.end(), "inventoryStockPageProvider"), 1)
      << "one refresh";
  model->setCounted(QStringLiteral("b@loc-1"), QStringLiteral("3"));
  EXPECT_FALSE(model->lines()[1].skipped.has_value()) << "an edit clears the reason";
}

// Covers an apply whose outcome is unknown. After a 503 the service may or may not have stored the
// count, so the model holds the request, refuses changes and repeats it unchanged on the next
// apply before going on to loc-2.
TEST(StockCountApply, ALostAnswerIsSentAgainAsItWentUnderItsKeyBeforeTheNextLocation) {
  test::FakeService service;
  // The answers are used in order: the 503 for loc-1, then a success for its repeat, then a
  // success for loc-2. The last one reports nothing changed, which tells a total of counted lines
  // from a total of changed ones.
  service.onSequence("POST", "/api/v1/app/inventory/count",
                     {FakeAnswer::json({{"message", "Busy"}}, 503),
                      FakeAnswer::json({{"counted", 1}, {"changed", 1}, {"skipped", Json::array()}}),
                      FakeAnswer::json({{"counted", 1}, {"changed", 0}, {"skipped", Json::array()}})});
  auto http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  auto model = std::make_shared<StockCountModel>();
  model->take(level({.variant = "a"}));
  model->take(level({.variant = "c", .location = "loc-2"}));
  model->setCounted(QStringLiteral("a@loc-1"), QStringLiteral("7"));
  auto invalidations = std::make_shared<CountInvalidations>();
  const CountApplied lost =
      test::run(StockCountModel::apply(model, keyedSender(http), invalidations, QStringLiteral("Stock count")));
  ASSERT_TRUE(lost.problem.has_value());
  EXPECT_TRUE(model->pending());
  // Both calls are ignored while the model is pending. If the edit to 9 were let in, the repeat
  // would either carry a different body under the same key or leave the screen showing a number
  // that was not sent.
  model->setCounted(QStringLiteral("a@loc-1"), QStringLiteral("9"));
  model->drop(QStringLiteral("c@loc-2"));
  EXPECT_EQ(model->lines().size(), 2u) << "nothing changes while the outcome is unknown";
  EXPECT_EQ(model->lines()[0].counted, QStringLiteral("7"));
  const CountApplied retried =
      test::run(StockCountModel::apply(model, keyedSender(http), invalidations, QStringLiteral("Stock count")));
  EXPECT_FALSE(retried.problem.has_value());
  // The sum of the counted figures, 1 for loc-1 and 1 for loc-2. Adding up the changed figures
  // would give 1.
  EXPECT_EQ(retried.total, 2);
  EXPECT_TRUE(model->lines().empty());
  EXPECT_FALSE(model->pending());
  const std::vector<FakeRequest>& sent = service.requests();
  ASSERT_EQ(sent.size(), 3u);
  // Same bytes and same key let the service recognise the repeat as the request it may already
  // have handled. The key has to be present first, since two absent headers would also compare
  // equal.
  EXPECT_EQ(sent[1].body, sent[0].body) << "the held bytes";
  ASSERT_TRUE(sent[0].header("idempotency-key").has_value());
  EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key")) << "under the held key";
  EXPECT_EQ(Json::parse(sent[2].body)["locationId"], "loc-2");
  EXPECT_NE(sent[2].header("idempotency-key"), sent[0].header("idempotency-key")) << "a key per location";
}

// Opens the dialog, finds one line and cancels twice: the first time the question is declined and
// the dialog stays, the second time it is confirmed and the dialog goes away.
TEST(StockCountDialog, CancelWithLinesAsksTheDangerQuestionFirst) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/inventory", FakeAnswer::json(test::stockPage({test::levelJson({})})));
  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true)})));
  rig.startSignedIn({"s-1"});
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1000, 800);
  window.show();
  // QPointer becomes null once the dialog is destroyed. The last wait relies on that to see the
  // close without touching a deleted object.
  QPointer<CountDialog> dialog = new CountDialog(&window, *rig.container, std::nullopt);
  dialog->show();
  dialog->searchField()->setText(QStringLiteral("tee"));
  dialog->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->model().lines().size() == 1 && !dialog->finding(); }));
  // Waits until the question exists under the window and is visible, then returns it. The lambda
  // returns a value, so it can't use the ASSERT macros; the callers check for null themselves
  // before they use the pointer.
  const auto asked = [&]() -> ConfirmDialog* {
    ConfirmDialog* ask = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (ask = window.findChild<ConfirmDialog*>()) != nullptr && ask->isVisible(); }));
    return ask;
  };
  dialog->cancelButton()->click();
  ConfirmDialog* ask = asked();
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->property("danger").toBool());
  ask->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
  // The first question has to be gone before cancelling again, or the next search through the
  // window's children could return the old one.
  ASSERT_TRUE(spinUntil([&] { return window.findChild<ConfirmDialog*>() == nullptr; }));
  EXPECT_TRUE(dialog->isVisible()) << "kept, with its line";
  dialog->cancelButton()->click();
  ask = asked();
  ASSERT_NE(ask, nullptr);
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));
}

// Follows the apply button through the states of one line: off without lines, on after a find, off
// when the field is emptied and on again after a digit is typed.
TEST(StockCountDialog, AnEmptiedFieldKeepsApplyOff) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/inventory", FakeAnswer::json(test::stockPage({test::levelJson({})})));
  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true)})));
  rig.startSignedIn({"s-1"});
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1000, 800);
  window.show();
  auto* dialog = new CountDialog(&window, *rig.container, std::nullopt);
  dialog->show();
  EXPECT_FALSE(dialog->applyButton()->isEnabled());
  // The spaces around the text are there for the check on the sent query at the end, which expects
  // q=tee directly, with no blank before the word.
  dialog->searchField()->setText(QStringLiteral("  tee "));
  dialog->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->model().lines().size() == 1 && !dialog->finding(); }));
  EXPECT_TRUE(dialog->searchField()->text().isEmpty());
  // The field is looked up by the line's key. v-1, loc-1 and the 10 it starts with are the
  // LevelSpec defaults, so the field opens with the current stock as its count.
  QLineEdit* counted = dialog->countedField(QStringLiteral("v-1@loc-1"));
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->text(), QStringLiteral("10"));
  EXPECT_TRUE(dialog->applyButton()->isEnabled());
  // Select and Backspace go through the field as real key events. Unlike setText they also raise
  // textEdited, so the test takes the same path as someone typing.
  counted->selectAll();
  QTest::keyClick(counted, Qt::Key_Backspace);
  EXPECT_FALSE(dialog->applyButton()->isEnabled()) << "an empty count would write the stock off";
  QTest::keyClicks(counted, QStringLiteral("8"));
  EXPECT_TRUE(dialog->applyButton()->isEnabled());
  EXPECT_FALSE(dialog->locationPicker()->parentWidget()->isVisibleTo(dialog)) << "one location: no picker";
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == "/api/v1/app/inventory") EXPECT_NE(r.query.find("q=tee"), std::string::npos) << "trimmed";
  }
  delete dialog;
}

// Brings one dialog to a state with two skipped lines, one of them emptied, beside a fresh line,
// and saves a picture of it in each look. The fonts are registered first because the rows mix
// Latin and Bengali text.
TEST(StockCountScreenshot, ASkippedAndAnEmptyLineInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  // The answer is the same three rows whatever is searched for. Each find below still adds exactly
  // one line because it types a full SKU, which picks the one matching row.
  rig.service.on("GET", "/api/v1/app/inventory",
                 FakeAnswer::json(test::stockPage(
                     {test::levelJson({.variant = "v-1", .name = "Shapla Miniket Rice", .variantName = "5 kg"}),
                      test::levelJson({.variant = "v-2",
                                       .location = "loc-2",
                                       .quantity = 4,
                                       .name = "ভোল্ট্রা পাওয়ার ব্যাংক (Power bank)",
                                       .variantName = ""}),
                      test::levelJson({.variant = "v-3", .quantity = 2, .variantName = "Red / L"})})));
  rig.service.on("GET", "/api/v1/app/inventory/locations",
                 FakeAnswer::json(Json::array({test::locationJson("loc-1", "Main shop", true, true),
                                               test::locationJson("loc-2", "Back store")})));
  // Both locations get this same answer. For loc-1 it skips v-1 and v-3, which stay with their
  // reason; for loc-2 it names neither of its lines, so v-2 counts as applied and leaves the
  // model.
  rig.service.on(
      "POST", "/api/v1/app/inventory/count",
      FakeAnswer::json({{"counted", 0},
                        {"changed", 0},
                        {"skipped", Json::array({{{"variantId", "v-1"}, {"reason", "Held for 2 orders"}},
                                                 {{"variantId", "v-3"}, {"reason", "Held for 2 orders"}}})}}));
  rig.startSignedIn({"s-1"});
  test::inEachLook(QSize(1000, 760), [&](QWidget& window, const QString& tag) {
    auto* dialog = new CountDialog(&window, *rig.container, std::nullopt);
    dialog->show();
    for (const char* sku : {"SKU-v-1", "SKU-v-2", "SKU-v-3"}) {
      const size_t before = dialog->model().lines().size();
      dialog->searchField()->setText(QString::fromLatin1(sku));
      dialog->findButton()->click();
      ASSERT_TRUE(spinUntil([&] { return dialog->model().lines().size() == before + 1 && !dialog->finding(); }));
    }
    dialog->countedField(QStringLiteral("v-1@loc-1"))->setText(QStringLiteral("12"));
    dialog->applyButton()->click();
    // v-1 is still at index 0 because it was skipped. Waiting for the reason alone would be too
    // early, since loc-2 is sent after loc-1 and the apply may still be running.
    ASSERT_TRUE(
        spinUntil([&] { return dialog->model().lines()[0].skipped.has_value() && !dialog->model().applying(); }));
    // The applied line found again, and a kept one emptied.
    dialog->searchField()->setText(QStringLiteral("SKU-v-2"));
    dialog->findButton()->click();
    // Two lines were left after the apply, so reaching three means that v-2 has been added again.
    ASSERT_TRUE(spinUntil([&] { return dialog->model().lines().size() == 3 && !dialog->finding(); }));
    QLineEdit* emptied = dialog->countedField(QStringLiteral("v-3@loc-1"));
    ASSERT_NE(emptied, nullptr);
    emptied->selectAll();
    QTest::keyClick(emptied, Qt::Key_Backspace);
    QTest::keyClicks(dialog->countedField(QStringLiteral("v-2@loc-2")), QStringLiteral("7"));
    test::saveScreenshot(*dialog, QStringLiteral("stock_count_") + tag);
    delete dialog;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
