// The discount editor and its pickers against the fake service: a new draft's defaults and its
// check on Create, the create's bytes under one key over a lost answer and a second press, the
// update's nulls, a date and time on the shop's clock in another time zone, the type switch,
// the product picker's stale answers and its limit, the category panel's filter.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/date_time_dialog.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/settings_elements.h"
#include "discounts_rig.h"
#include "features/discounts/ui/discount_dialog.h"
#include "features/discounts/ui/discount_pickers.h"
#include "support/scoped_time_zone.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::kDiscountsPath;
using test::spinUntil;

constexpr char kProductsPath[] = "/api/v1/app/products";

// Starts the editor without waiting for it to finish, since the test has to work the dialog while
// it is open, then waits for the dialog to appear. Without a discount it opens on a new draft,
// with one it edits that.
DiscountDialog* openEditor(test::DiscountsRig& r, std::optional<api::DiscountDto> editing = std::nullopt) {
  runDetached(r.screen->open(std::move(editing)));
  return r.waitFor<DiscountDialog>();
}

// Clears the field first, because a prefilled value such as the default 10 would otherwise stay in
// front of the typed text. The keys go through the widget as a user's would, so validators and
// edit signals take part. Empty text just clears the field.
void typeInto(QLineEdit* field, const QString& text) {
  field->selectAll();
  field->del();
  QTest::keyClicks(field, text);
}

std::optional<std::string> keyOf(const FakeRequest& r) { return r.header("idempotency-key"); }

TEST(DiscountDialog, ANewDraftOpensWithItsDefaultsAndCreateChecksBeforeSending) {
  test::DiscountsRig r;
  // The screen behind the editor loads its list on opening, so that request needs an answer even
  // in a test about the dialog.
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  r.open();
  DiscountDialog* dialog = openEditor(r);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->width(), kDiscountDialogWidth);
  EXPECT_TRUE(dialog->methodChoice()->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->methodChoice()->buttons().at(0)->isChecked());
  EXPECT_EQ(dialog->typeBox()->currentData().toString(), QStringLiteral("PERCENTAGE"));
  EXPECT_EQ(dialog->field(u"value")->text(), QStringLiteral("10"));
  EXPECT_EQ(dialog->appliesToBox()->currentData().toString(), QStringLiteral("ORDER"));
  // The loop prints the field's name on failure, as the check itself would not say which one was
  // filled.
  for (const char* blank :
       {"title", "code", "maxDiscountAmount", "minSubtotal", "minQuantity", "usageLimit", "usageLimitPerCustomer"}) {
    EXPECT_TRUE(dialog->field(QString::fromLatin1(blank))->text().isEmpty()) << blank;
  }
  EXPECT_EQ(dialog->startField().value->text(), QStringLiteral("—"));
  EXPECT_EQ(dialog->tail()->actionButton()->text(), QStringLiteral("Create"));
  // No error before a save attempt.
  EXPECT_FALSE(dialog->errorLine(u"title")->isVisibleTo(dialog));

  dialog->tail()->actionButton()->click();
  // Both the title and the code are blank, and both errors must show after one press, not one
  // after the other.
  ASSERT_TRUE(spinUntil([&] { return dialog->errorLine(u"title")->isVisibleTo(dialog); }));
  EXPECT_EQ(dialog->errorLine(u"title")->text(), QStringLiteral("Give it a name you will recognise later."));
  EXPECT_TRUE(dialog->errorLine(u"code")->isVisibleTo(dialog));
  // Lets pending events run first, so a request already on its way would be seen by the check for
  // none.
  test::drainEvents();
  EXPECT_TRUE(r.requests("POST", kDiscountsPath).empty());
  // Typing in a field takes its error away, the others stay.
  QTest::keyClicks(dialog->field(u"title"), QStringLiteral("Eid"));
  EXPECT_FALSE(dialog->errorLine(u"title")->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->errorLine(u"code")->isVisibleTo(dialog));
  // The code is upper-cased and stripped as typed.
  QTest::keyClicks(dialog->field(u"code"), QStringLiteral("eid 26!"));
  EXPECT_EQ(dialog->field(u"code")->text(), QStringLiteral("EID26"));
  // Bengali digits are whole numbers too.
  dialog->field(u"minQuantity")->insert(QStringLiteral("১০"));
  // The draft holds Western digits whatever script was typed, so ১০ is read back as 10.
  EXPECT_EQ(dialog->draft().minQuantity, QStringLiteral("10"));
}

TEST(DiscountDialog, ACreateGoesOutWithoutNullsUnderOneKeyAcrossALostAnswer) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  Json created = test::discountJson("d-9", "EID-2026");
  created["title"] = "Eid sale";
  // The first press is answered with 503, which leaves open whether the discount was created; the
  // second gets the created discount.
  r.rig.service.onSequence("POST", kDiscountsPath,
                           {FakeAnswer::json(Json{{"message", "busy"}}, 503), FakeAnswer::json(created, 201)});
  r.open();
  // Counted after the first load, so the final check can tell the reload after saving from the
  // request made on opening.
  const std::size_t listsBefore = r.requests("GET", kDiscountsPath).size();
  DiscountDialog* dialog = openEditor(r);
  // Becomes null when the dialog is destroyed, which is how the test notices that it closed. The
  // raw pointer must not be used after that.
  QPointer<DiscountDialog> alive(dialog);
  QTest::keyClicks(dialog->field(u"title"), QStringLiteral(" Eid sale "));
  QTest::keyClicks(dialog->field(u"code"), QStringLiteral("eid-2026"));
  typeInto(dialog->field(u"value"), QStringLiteral("12.5"));
  dialog->tail()->actionButton()->click();
  // Waits for the request and for the end of the write, so that the second press is a retry and
  // does not fall into the first attempt.
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", kDiscountsPath).size() == 1 && !dialog->writing(); }));
  // After an unclear answer the form is locked, so a retry cannot go out with other contents under
  // the same key.
  EXPECT_TRUE(dialog->frozen());
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  const auto posts = r.requests("POST", kDiscountsPath);
  ASSERT_EQ(posts.size(), 2u);
  // Compared as text, so the order of the fields counts as well. Blank fields are left out, the
  // title has lost its outer spaces, the code is in capitals and 12.5 is a number, not a string.
  EXPECT_EQ(posts[0].body,
            R"({"method":"CODE","title":"Eid sale","type":"PERCENTAGE","value":12.5,"appliesTo":"ORDER",)"
            R"("firstOrderOnly":false,"code":"EID-2026"})");
  EXPECT_EQ(posts[1].body, posts[0].body);
  // Without this check two missing headers would compare equal and the next line would pass.
  ASSERT_TRUE(keyOf(posts[0]).has_value());
  EXPECT_EQ(keyOf(posts[0]), keyOf(posts[1]));
  ASSERT_NE(SnackBar::current(r.screen), nullptr);
  EXPECT_EQ(SnackBar::current(r.screen)->content().message, QStringLiteral("Eid sale is live."));
  // A saved discount must also make the list behind the dialog load again.
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kDiscountsPath).size() > listsBefore; }));
}

TEST(DiscountDialog, AnUpdateSendsEveryBlankAsNullAndKeepsTheCode) {
  test::DiscountsRig r;
  Json stored = test::discountJson("d-1");
  stored["minSubtotal"] = "500.00";
  stored["usageLimit"] = 50;
  stored["endsAt"] = "2026-03-31T18:00:00.000Z";
  stored["appliesTo"] = "PRODUCTS";
  // The catalogue answer below knows only p-1, so the second id stays without a name.
  stored["productIds"] = Json::array({"p-1", "p-gone"});
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson(Json::array({stored}))));
  r.rig.service.on("GET", kProductsPath,
                   FakeAnswer::json(test::productPageJson(Json::array({test::productRowJson("p-1", "Ruti")}))));
  Json answer = stored;
  answer["title"] = "Eid week";
  r.rig.service.on("POST", std::string(kDiscountsPath) + "/d-1", FakeAnswer::json(answer));
  r.open();
  DiscountDialog* dialog = openEditor(r, api::DiscountDto::fromJson(stored));
  QPointer<DiscountDialog> alive(dialog);
  // The method and the code of an existing discount cannot be edited, and the update's body
  // carries neither.
  EXPECT_FALSE(dialog->methodChoice()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->field(u"code")->isEnabled());
  EXPECT_EQ(dialog->tail()->actionButton()->text(), QStringLiteral("Save"));
  // The names of the chosen products, asked for by their ids; one is gone from the catalogue.
  ASSERT_TRUE(spinUntil([&] { return dialog->knownNames().contains(QStringLiteral("p-1")); }));
  const auto names = r.requests("GET", kProductsPath);
  ASSERT_EQ(names.size(), 1u);
  // Both ids go out in one request, with the limit set to their number so that one page holds
  // every match.
  EXPECT_EQ(names[0].query, "ids=p-1&ids=p-gone&page=1&limit=2&sortOrder=desc");
  ASSERT_EQ(dialog->productChips().size(), 2u);
  // The chips follow the order of the stored ids, and the id without a product keeps its chip, so
  // it can be seen and removed.
  EXPECT_EQ(dialog->productChips()[0]->text(), QStringLiteral("Ruti"));
  EXPECT_EQ(dialog->productChips()[1]->text(), QStringLiteral("Product no longer in your catalogue"));

  typeInto(dialog->field(u"title"), QStringLiteral("Eid week"));
  // The heading follows the title as it is typed, before anything is saved.
  EXPECT_EQ(dialog->header()->titleLine()->text(), QStringLiteral("Eid week"));
  typeInto(dialog->field(u"minSubtotal"), QString());
  // Pressing a chip removes its product, so this takes out p-gone and leaves only p-1 to be sent.
  dialog->productChips()[1]->click();
  dialog->endField().clear->click();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  const auto posts = r.requests("POST", std::string(kDiscountsPath) + "/d-1");
  ASSERT_EQ(posts.size(), 1u);
  // Unlike a create, an update names its blanks: the cleared subtotal and end, and the limits that
  // were never set, go out as null, which tells the service to hold no value there. The start and
  // the usage limit were not touched and are sent back as stored.
  EXPECT_EQ(posts[0].body,
            R"({"title":"Eid week","type":"PERCENTAGE","value":10,"maxDiscountAmount":null,"appliesTo":"PRODUCTS",)"
            R"("productIds":["p-1"],"minSubtotal":null,"minQuantity":null,"firstOrderOnly":false,)"
            R"("startsAt":"2026-03-01T04:00:00.000Z","endsAt":null,"usageLimit":50,"usageLimitPerCustomer":null})");
  EXPECT_EQ(SnackBar::current(r.screen)->content().message, QStringLiteral("Eid week was updated."));
}

TEST(DiscountDialog, TenInTheMorningOnTheShopClockWhateverThisComputersZone) {
  // New York is five hours behind UTC on this date and the shop's clock six ahead, so a conversion
  // by the computer's zone would give 15:00 UTC for ten o'clock instead of 04:00.
  const test::ScopedTimeZone zone("America/New_York");
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  r.open();
  DiscountDialog* dialog = openEditor(r);
  // The argument selects the start, as the draft's startsAt shows below. The call is left running
  // because it ends only with the picker.
  runDetached(dialog->pickDate(true));
  ShopDateTimeDialog* picker = r.waitFor<ShopDateTimeDialog>();
  ASSERT_NE(picker, nullptr);
  picker->calendar()->setSelectedDate(QDate(2026, 3, 5));
  picker->timeField()->setTime(QTime(10, 0));
  picker->applyButton()->click();
  // The picker's result reaches the draft through the event loop, not within the click.
  ASSERT_TRUE(spinUntil([&] { return dialog->draft().startsAt.has_value(); }));
  EXPECT_EQ(dialog->draft().startsAt->toIso8601(), QStringLiteral("2026-03-05T04:00:00.000Z"));
  EXPECT_EQ(dialog->startField().value->text(), QStringLiteral("05/03/2026, 10:00"));
  // Opened again on that instant, the picker shows the same day and time.
  runDetached(dialog->pickDate(true));
  picker = r.waitFor<ShopDateTimeDialog>();
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 5));
  EXPECT_EQ(picker->timeField()->time(), QTime(10, 0));
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
  // Dismissing the picker must leave the instant chosen before, not clear it or write it again in
  // another zone.
  picker->reject();
  test::drainEvents();
  EXPECT_EQ(dialog->draft().startsAt->toIso8601(), QStringLiteral("2026-03-05T04:00:00.000Z"));

  // An end before the start shows under Ends; changing the start clears it.
  dialog->set(dialog->draft().copyWith({.code = QStringLiteral("EID"), .title = QStringLiteral("Eid"), .endsAt = [] {
                                          // Midnight UTC on 1 March lies four days before the
                                          // start picked above. Name and code are filled in along
                                          // with it, so they raise no errors of their own.
                                          return Instant::parseIso8601(u"2026-03-01T00:00:00Z");
                                        }}));
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->errorLine(u"endsAt")->isVisibleTo(dialog); }));
  // The error depends on both dates, so changing either one makes it out of date; with no start
  // there is nothing for the end to precede.
  dialog->startField().clear->click();
  EXPECT_FALSE(dialog->errorLine(u"endsAt")->isVisibleTo(dialog));
}

TEST(DiscountDialog, TheTypeSwitchHidesFieldsAndBringsBackWhatWasTyped) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  r.open();
  DiscountDialog* dialog = openEditor(r);
  typeInto(dialog->field(u"value"), QStringLiteral("15"));
  QTest::keyClicks(dialog->field(u"maxDiscountAmount"), QStringLiteral("100"));
  // Setting the index from code does not emit activated, which Qt keeps for choices made by the
  // user, so the signal is sent by hand as a real pick would send it.
  const auto choose = [&](QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  };
  // The third type needs no value, so the value, its cap and the choice of what it applies to all
  // disappear.
  choose(dialog->typeBox(), 2);
  EXPECT_FALSE(dialog->valueRow()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->capRow()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->appliesRow()->isVisibleTo(dialog));
  // The second type has a value but no cap, as a cap belongs to a percentage.
  choose(dialog->typeBox(), 1);
  EXPECT_TRUE(dialog->valueRow()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->capRow()->isVisibleTo(dialog));
  // Hidden fields keep their text, so a wrong pick in the type box costs the user nothing that was
  // typed.
  EXPECT_EQ(dialog->field(u"value")->text(), QStringLiteral("15"));
  choose(dialog->typeBox(), 0);
  EXPECT_TRUE(dialog->capRow()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->field(u"maxDiscountAmount")->text(), QStringLiteral("100"));
  EXPECT_TRUE(dialog->appliesRow()->isVisibleTo(dialog));

  // Products: the last chip removed and saved shows the products error.
  choose(dialog->appliesToBox(), 1);
  EXPECT_TRUE(dialog->productsBox()->isVisibleTo(dialog));
  dialog->tail()->actionButton()->click();
  // No product was picked in this draft, so saving with the products choice stops at the empty
  // list.
  ASSERT_TRUE(spinUntil([&] { return dialog->errorLine(u"productIds")->isVisibleTo(dialog); }));
  EXPECT_EQ(dialog->errorLine(u"productIds")->text(),
            QStringLiteral("Choose at least one product, or apply this to the whole order."));
}

TEST(DiscountPickers, TheProductPickerDropsStaleAnswersAndStopsAtFifty) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  // Answers by search text: "ru" is held back for 600 ms with a row of its own, anything else gets
  // the same two rows at once. The first, unfiltered request has no q, and looking it up gives an
  // empty string, so it takes the quick way.
  r.rig.service.on("GET", kProductsPath, [](const FakeRequest& req) {
    const std::string q = test::discountsQueryMap(req)["q"];
    Json rows = Json::array();
    if (q == "ru") {
      rows.push_back(test::productRowJson("p-old", "Old answer"));
      FakeAnswer slow = FakeAnswer::json(test::productPageJson(rows));
      slow.withDelay(600ms);
      return slow;
    }
    rows.push_back(test::productRowJson("p-1", "Ruti"));
    rows.push_back(test::productRowJson("p-2", "Rusk", "DRAFT"));
    return FakeAnswer::json(test::productPageJson(rows));
  });
  r.open();
  ProductSelection fifty;
  // Starts one below the limit of fifty, so a single tick reaches it. None of these ids is among
  // the rows the service returns, yet they count towards the limit.
  for (int i = 1; i <= 49; ++i) fifty.emplace_back(QStringLiteral("x-%1").arg(i), QStringLiteral("X %1").arg(i));
  // The picker gets the test's clock, so the pause before a search passes only when the test
  // advances it.
  auto* picker = new ProductPickerDialog(r.screen, r.rig.container->read(apiProvider), r.clock, fifty);
  picker->show();
  ASSERT_TRUE(spinUntil([&] { return picker->rows()->rowCount() == 2; }));
  const auto first = r.requests("GET", kProductsPath);
  ASSERT_EQ(first.size(), 1u);
  // With no text the request has no q at all, and archived products are left out.
  EXPECT_EQ(first[0].query, "excludeArchived=true&page=1&limit=30&sortOrder=desc");
  EXPECT_EQ(picker->rows()->rows()[1].sub, QStringLiteral("DRAFT"));
  EXPECT_EQ(picker->countLine()->text(), QStringLiteral("49 of 50 chosen"));

  // Typing quickly searches once, a pause after the last key.
  picker->searchField()->setText(QStringLiteral("r"));
  // Less than the pause of 300 ms, so the text that follows replaces this one before it was ever
  // searched.
  r.clock->advance(200ms);
  picker->searchField()->setText(QStringLiteral(" ruti "));
  // 499 ms after the first text but only 299 after the second: no request yet, which shows that
  // each change starts the wait anew. One more millisecond completes it.
  r.clock->advance(299ms);
  test::drainEvents();
  EXPECT_EQ(r.requests("GET", kProductsPath).size(), 1u);
  r.clock->advance(1ms);
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kProductsPath).size() == 2; }));
  // The spaces around the typed text are gone before it is sent.
  EXPECT_EQ(test::discountsQueryMap(r.requests("GET", kProductsPath)[1])["q"], "ruti");
  // The request is counted before its answer has been shown, so the text and the rows are awaited
  // as well.
  ASSERT_TRUE(
      spinUntil([&] { return picker->model().text() == QStringLiteral("ruti") && picker->rows()->rowCount() == 2; }));

  // A slow answer to an earlier text never replaces the answer to a later one.
  QCoro::Task<> slow = picker->model().searchFor(QStringLiteral("ru"));
  // A QCoro task starts running when it is created, so the search for "ru" is already under way
  // here. This later one finishes first.
  test::run(picker->model().searchFor(QStringLiteral("rut")));
  // Waits for the delayed answer to come in; without this the checks below would run before it had
  // a chance to do harm.
  test::run(std::move(slow));
  // The stale answer has one row, p-old, so two rows beginning with p-1 prove it was dropped.
  ASSERT_EQ(picker->rows()->rowCount(), 2);
  EXPECT_EQ(picker->rows()->rows()[0].id, QStringLiteral("p-1"));

  // The fiftieth: every row not picked is off; unticking one frees them.
  picker->rows()->setData(picker->rows()->index(0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(picker->countLine()->text(), QStringLiteral("50 of 50 chosen"));
  EXPECT_FALSE(picker->rows()->flags(picker->rows()->index(1)).testFlag(Qt::ItemIsEnabled));
  // A chosen row must stay enabled at the limit, or there would be no way to get below it again.
  EXPECT_TRUE(picker->rows()->flags(picker->rows()->index(0)).testFlag(Qt::ItemIsEnabled));
  picker->rows()->setData(picker->rows()->index(0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_TRUE(picker->rows()->flags(picker->rows()->index(1)).testFlag(Qt::ItemIsEnabled));
  picker->rows()->setData(picker->rows()->index(1), Qt::Checked, Qt::CheckStateRole);
  // Done hands back what was there before, then the new one, in order.
  ASSERT_EQ(picker->selection().size(), 50u);
  EXPECT_EQ(picker->selection().front().first, QStringLiteral("x-1"));
  // The new pick goes to the end, and p-1, ticked and then unticked, has left no trace.
  EXPECT_EQ(picker->selection().back(), (std::pair<QString, QString>(QStringLiteral("p-2"), QStringLiteral("Rusk"))));
  // Nothing closed the picker, so the test deletes it while the screen and the rig it was built
  // with still exist.
  delete picker;
}

TEST(DiscountPickers, TheCategoryPanelFiltersKeepingDepthAndCountsTheChoice) {
  test::DiscountsRig r;
  r.rig.service.on("GET", kDiscountsPath, FakeAnswer::json(test::discountsPageJson({})));
  // Flattened from parent to child this gives Food at depth 0, Bakery at 1, Sweet buns at 2 and
  // then Home at 0, so the third row is the deepest.
  const Json tree = Json::array(
      {test::categoryJson(
           "c-1", "Food",
           Json::array({test::categoryJson("c-2", "Bakery", Json::array({test::categoryJson("c-3", "Sweet buns")}))})),
       test::categoryJson("c-4", "Home")});
  // The second answer, a shop without categories, is kept for the reload at the end of the test.
  r.rig.service.onSequence("GET", "/api/v1/app/categories", {FakeAnswer::json(tree), FakeAnswer::json(Json::array())});
  r.open();
  QStringList chosen;
  // Declared after the rig and the list it writes to, so it is destroyed before both. That matters
  // because it sits on the stack with a parent: the window must not outlive it as owner and delete
  // it.
  CategoryPicker picker(
      *r.rig.container, [&](const QStringList& ids) { chosen = ids; }, &r.window);
  picker.follow();
  ASSERT_TRUE(spinUntil([&] { return picker.rows()->rowCount() == 4; }));
  EXPECT_EQ(picker.rows()->rows()[2].depth, 2);
  EXPECT_EQ(picker.countLine()->text(), QStringLiteral("0 of 50 chosen"));
  // The filter ignores outer spaces and case and matches within a name, so this finds "Sweet
  // buns".
  picker.filterField()->setText(QStringLiteral("  BUN "));
  ASSERT_EQ(picker.rows()->rowCount(), 1);
  EXPECT_EQ(picker.rows()->rows()[0].id, QStringLiteral("c-3"));
  // The row keeps its depth although its parents are filtered out, so its place in the tree can
  // still be seen.
  EXPECT_EQ(picker.rows()->rows()[0].depth, 2);
  picker.rows()->setData(picker.rows()->index(0), Qt::Checked, Qt::CheckStateRole);
  // The callback gets the complete new choice, not just the id that changed.
  EXPECT_EQ(chosen, QStringList{QStringLiteral("c-3")});
  // The panel keeps no choice of its own: the editor hands it back.
  EXPECT_FALSE(picker.rows()->rows()[0].checked);
  // This is the editor's half of the exchange: only now do the tick and the count follow.
  picker.setSelected(chosen);
  EXPECT_TRUE(picker.rows()->rows()[0].checked);
  EXPECT_EQ(picker.countLine()->text(), QStringLiteral("1 of 50 chosen"));
  picker.filterField()->setText(QStringLiteral("nothing like it"));
  EXPECT_EQ(picker.rows()->rowCount(), 0);

  // A shop without categories.
  r.rig.container->invalidate(categoriesProvider);
  // Discarding the loaded categories fetches them again, and the empty answer brings up the line
  // for a shop without any, even though the filter still holds a text that matches nothing.
  ASSERT_TRUE(spinUntil([&] { return picker.noneLine()->isVisibleTo(&picker); }));
  EXPECT_EQ(picker.noneLine()->text(), QStringLiteral("This shop has no categories yet."));
}

}  // namespace
}  // namespace ivrelt
