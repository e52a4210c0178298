// The variants panel's rows and requests against the fake service on 127.0.0.1: typed values kept
// across re-reads, sequential row saves stopping at a refusal, discard, the bulk set, the option
// and value requests, and text typed into a row while its save runs.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/form_dialog.h"
#include "editor_rig.h"
#include "features/products/model/variants_panel.h"
#include "features/products/ui/variants_panel.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::EditorRig;
using test::FakeAnswer;
using test::FakeRequest;
using test::storedProductJson;

// The compare-at price is fixed at 150.00, above the default price of 100.00, so an untouched row
// passes the panel's price check. No cost is given, so a typed cost counts as a change.
Json variantJson(const char* id, const char* value, const char* price = "100.00") {
  return Json{{"id", id},
              {"sku", std::string("SKU-") + id},
              {"price", price},
              {"isDefault", false},
              {"isActive", true},
              {"optionValues", Json::array({value})},
              {"compareAtPrice", "150.00"}};
}

// Json::array is spelled out because nested braces holding pairs that start with a string would
// otherwise be read as an object. The one option lists only S and M, whatever values the variants
// passed in carry.
Json optionedProduct(Json variants) {
  Json options = Json::array({{{"id", "o-1"},
                               {"name", "Size"},
                               {"position", 0},
                               {"values", Json::array({{{"id", "ov-1"}, {"value", "S"}, {"position", 0}},
                                                       {{"id", "ov-2"}, {"value", "M"}, {"position", 1}}})}}});
  // The lists given here go on top of the stored product's base fields. Called without arguments,
  // storedProductJson gives the product whose variants card is hidden.
  return storedProductJson({{"options", options}, {"variants", std::move(variants)}});
}

// Three rows at the same price, v-1 to v-3. The tests also use this as the service's answer to a
// write, so the answer carries the old values and not the ones just sent.
Json threeVariants() {
  return optionedProduct(Json::array({variantJson("v-1", "S"), variantJson("v-2", "M"), variantJson("v-3", "L")}));
}

struct PanelRig : EditorRig {
  // Each call makes a new model with the rig's owner as parent, so a test can hold several panels
  // at once and deletes none of them.
  VariantsPanelModel* panel(const Json& product = threeVariants()) {
    auto* p = new VariantsPanelModel({client, invalidator, feedback}, api::ProductDto::fromJson(product), &owner);
    p->setCanEdit(true);
    // The callback holds the rig's address, so the rig must stay where it is while its panels
    // live. All panels of one rig report into the same list.
    p->onDirty = [this](bool dirty) { dirtyReports.push_back(dirty); };
    return p;
  }
  std::vector<bool> dirtyReports;
};

// The path ends in a slash because rowPath appends the variant id directly: "v-1" gives
// /api/v1/app/products/p-1/variants/v-1.
constexpr char kRowPath[] = "/api/v1/app/products/p-1/variants/";

std::string rowPath(const char* id) { return std::string(kRowPath) + id; }

TEST(VariantsPanel, RowsComparedAsNumbersAndPatchesCarryOnlyChanges) {
  struct Case {
    const char* name;
    VariantColumn column;
    const char* typed;
    std::string patch;  // "{}" when the row stays clean
  };
  // The stored row is SKU-v-1 at 100.00. "100.0" is the same number, so the patch stays empty. "
  // sku-v-1 " is trimmed but still differs in case, so it is sent. An emptied sku is no change,
  // while an emptied compare-at price is sent as null to clear it.
  const Case cases[] = {
      {"price 100 typed as 100.0", VariantColumn::price, "100.0", "{}"},
      {"sku emptied", VariantColumn::sku, "", "{}"},
      {"sku with other case", VariantColumn::sku, " sku-v-1 ", R"({"sku":"sku-v-1"})"},
      {"compare-at emptied", VariantColumn::compareAt, "", R"({"compareAtPrice":null})"},
      {"cost typed", VariantColumn::cost, "40", R"({"costPrice":40})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig rig;
    VariantsPanelModel* panel = rig.panel();
    panel->setText(QStringLiteral("v-1"), c.column, QString::fromUtf8(c.typed));
    EXPECT_EQ(panel->row(QStringLiteral("v-1"))->patch().dump(), c.patch);
    // The count has to agree with the patch: a row whose text differs but whose value does not
    // must not count as dirty.
    EXPECT_EQ(panel->dirtyCount(), c.patch == "{}" ? 0 : 1);
  }
  PanelRig rig;
  VariantsPanelModel* panel = rig.panel();
  panel->setActive(QStringLiteral("v-2"), false);
  EXPECT_EQ(panel->row(QStringLiteral("v-2"))->patch().dump(), R"({"isActive":false})");
  // Reported once, after the event loop's turn.
  EXPECT_TRUE(rig.dirtyReports.empty());
  // A second row becomes dirty before the event loop runs. Both edits must fold into the single
  // "true" expected below, not one report per row.
  panel->setText(QStringLiteral("v-3"), VariantColumn::price, QStringLiteral("7"));
  test::drainEvents();
  EXPECT_EQ(rig.dirtyReports, std::vector<bool>{true});
  // Discarding drops the edits of both v-2 and v-3, so the panel goes from dirty to clean and
  // reports "false" once.
  panel->discardRows();
  test::drainEvents();
  EXPECT_EQ(rig.dirtyReports, (std::vector<bool>{true, false}));
  // The field shows the stored text "100.00" again, with its two decimals, rather than a number
  // formatted anew.
  EXPECT_EQ(panel->row(QStringLiteral("v-3"))->price, u"100.00");
}

TEST(VariantsPanel, CardShownUnlessOneVariantWithoutOptions) {
  PanelRig rig;
  EXPECT_FALSE(rig.panel(storedProductJson())->variantsShown());
  // An option with no variants left still shows the card. With no rows the selection must be none;
  // "every row is selected" would be true of an empty list and has to be ruled out.
  VariantsPanelModel* empty = rig.panel(optionedProduct(Json::array()));
  EXPECT_TRUE(empty->variantsShown());
  EXPECT_EQ(empty->selection(), SelectionState::none);
  VariantsPanelModel* panel = rig.panel();
  EXPECT_EQ(variantLabel(*panel->product().variants.begin()), u"S");
  panel->setSelected(QStringLiteral("v-2"), true);
  EXPECT_EQ(panel->selection(), SelectionState::some);
  // From a partial selection the toggle first selects everything; only from a full selection does
  // it clear.
  panel->toggleAll();
  EXPECT_EQ(panel->selection(), SelectionState::all);
  panel->toggleAll();
  EXPECT_EQ(panel->selection(), SelectionState::none);
}

TEST(VariantsPanel, AReReadKeepsUnsavedRowsAndRebuildsTheRest) {
  PanelRig rig;
  VariantsPanelModel* panel = rig.panel();
  panel->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  // v-3 is selected and then missing from the next read, so its id has to leave the selection too.
  // v-2 is selected and stays.
  panel->setSelected(QStringLiteral("v-3"), true);
  panel->setSelected(QStringLiteral("v-2"), true);
  // v-3 went, v-2 changed on the service, v-4 is new.
  Json v2 = variantJson("v-2", "M", "110.00");
  panel->setProduct(api::ProductDto::fromJson(
      optionedProduct(Json::array({variantJson("v-4", "XL"), variantJson("v-1", "S", "105.00"), v2}))));
  // The service lists v-4 first, yet it is expected last: the rows already shown keep their places
  // when the product is read again.
  EXPECT_EQ(panel->rowIds(),
            (std::vector<QString>{QStringLiteral("v-1"), QStringLiteral("v-2"), QStringLiteral("v-4")}));
  EXPECT_EQ(panel->row(QStringLiteral("v-1"))->price, u"120");
  // The service now says 105.00, but the unsaved row keeps 100.00 as its base. The typed 120 is
  // therefore still judged against the price that was on screen when it was typed.
  EXPECT_EQ(panel->row(QStringLiteral("v-1"))->variant.price, u"100.00") << "still compared with what it was typed on";
  EXPECT_EQ(panel->row(QStringLiteral("v-2"))->price, u"110.00");
  EXPECT_EQ(panel->selected(), std::vector<QString>{QStringLiteral("v-2")});
}

TEST(VariantsPanel, SavesRowsOneByOneAndStopsAtARefusedRow) {
  PanelRig rig;
  rig.service.on("POST", rowPath("v-1"), FakeAnswer::json(threeVariants()));
  rig.service.on("POST", rowPath("v-2"), FakeAnswer::json(Json{{"message", "SKU taken"}}, 409));
  // v-3 gets a good answer as well, so its absence from the requests below shows that the save
  // stopped and not that the path was unknown.
  rig.service.on("POST", rowPath("v-3"), FakeAnswer::json(threeVariants()));
  VariantsPanelModel* panel = rig.panel();
  panel->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  panel->setText(QStringLiteral("v-2"), VariantColumn::sku, QStringLiteral("DUP"));
  panel->setText(QStringLiteral("v-3"), VariantColumn::cost, QStringLiteral("9"));
  test::run(panel->saveRows());
  std::vector<std::string> paths;
  for (const FakeRequest& r : rig.service.requests()) paths.push_back(r.path + " " + r.body);
  // The whole list is compared, which checks the order, that each body holds only the changed
  // field, and that v-3 was never sent.
  EXPECT_EQ(paths,
            (std::vector<std::string>{rowPath("v-1") + R"( {"price":120})", rowPath("v-2") + R"( {"sku":"DUP"})"}));
  // A save that stops halfway gives one problem and no success toast, even though v-1 was stored.
  EXPECT_TRUE(rig.feedback.toasts.empty());
  ASSERT_EQ(rig.feedback.problems.size(), 1u);
  EXPECT_TRUE(panel->row(QStringLiteral("v-1"))->saved);
  EXPECT_TRUE(panel->row(QStringLiteral("v-2"))->dirty());
  EXPECT_EQ(panel->row(QStringLiteral("v-3"))->cost, u"9");
  // v-2 was refused and v-3 was never tried, so both still count as dirty. v-1 is marked saved and
  // no longer counts.
  EXPECT_EQ(panel->dirtyCount(), 2);
  EXPECT_TRUE(rig.invalidator.has("productDetailProvider")) << "one row was stored: read again";

  PanelRig none;
  // The first and only row is refused, which leaves zero rows stored. That is the case where the
  // product must not be read again.
  none.service.on("POST", rowPath("v-1"), FakeAnswer::json(Json{{"message", "no"}}, 422));
  VariantsPanelModel* refused = none.panel();
  refused->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  test::run(refused->saveRows());
  EXPECT_FALSE(none.invalidator.has("productDetailProvider")) << "nothing stored: nothing to read";

  PanelRig all;
  for (const char* id : {"v-1", "v-2"}) all.service.on("POST", rowPath(id), FakeAnswer::json(threeVariants()));
  VariantsPanelModel* saved = all.panel();
  saved->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  // The active switch makes a row dirty just as typed text does, so this row is one of the two
  // counted in the toast.
  saved->setActive(QStringLiteral("v-2"), false);
  test::run(saved->saveRows());
  ASSERT_EQ(all.feedback.toasts.size(), 1u);
  EXPECT_EQ(all.feedback.toasts[0].message, u"2 variants saved");
  // The fake's answer still carries the old price 100.00 and an active v-2. The rows are clean
  // because their saves succeeded, not because the answer matches what was typed.
  EXPECT_EQ(saved->dirtyCount(), 0);

  PanelRig one;
  one.service.on("POST", rowPath("v-1"), FakeAnswer::json(threeVariants()));
  VariantsPanelModel* single = one.panel();
  single->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  test::run(single->saveRows());
  ASSERT_EQ(one.feedback.toasts.size(), 1u);
  EXPECT_EQ(one.feedback.toasts[0].message, u"1 variant saved") << "English's singular";
}

TEST(VariantsPanel, ChecksStopEverySaveBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    VariantColumn column;
    const char* typed;
    const char* error;
  };
  // Both rules look at the row as it would be stored: a price may not be empty, and a compare-at
  // price must be above the price, so 100 against 100.00 is refused.
  const Case cases[] = {
      {"price emptied", VariantColumn::price, "", "m.amountInvalid"},
      {"compare-at equal to the price", VariantColumn::compareAt, "100", "m.compareAtTooLow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRig rig;
    VariantsPanelModel* panel = rig.panel();
    // v-1 is a valid edit that comes before the bad row. Without it, the zero requests below would
    // not show that every row is checked before the first one is sent.
    panel->setText(QStringLiteral("v-1"), VariantColumn::cost, QStringLiteral("5"));
    panel->setText(QStringLiteral("v-2"), c.column, QString::fromUtf8(c.typed));
    test::run(panel->saveRows());
    EXPECT_EQ(rig.service.requestCount(), 0u);
    EXPECT_EQ(panel->row(QStringLiteral("v-2"))->error.value_or(QString()), QString::fromUtf8(c.error));
    // The problem belongs to the row that failed; the valid row before it must not be marked.
    EXPECT_FALSE(panel->row(QStringLiteral("v-1"))->error.has_value());
    // The edit is in the sku column while the fault was in another one. Any typing in the row
    // clears the message, even though the bad value is still there.
    panel->setText(QStringLiteral("v-2"), VariantColumn::sku, QStringLiteral("NEXT"));
    EXPECT_FALSE(panel->row(QStringLiteral("v-2"))->error.has_value()) << "a keystroke clears the row's problem";
  }
}

TEST(VariantsPanel, TextTypedWhileTheRowIsSentIsKept) {
  PanelRig rig;
  // The delay keeps the request under way long enough for the second edit to arrive before the
  // answer.
  rig.service.on("POST", rowPath("v-1"), FakeAnswer::json(threeVariants()).withDelay(std::chrono::milliseconds(100)));
  VariantsPanelModel* panel = rig.panel();
  panel->setText(QStringLiteral("v-1"), VariantColumn::price, QStringLiteral("120"));
  // A QCoro task starts running when it is called, up to its first wait. The save is therefore
  // already under way here, and test::run later only waits for its end.
  QCoro::Task<> save = panel->saveRows();
  EXPECT_TRUE(panel->savingRows());
  panel->setText(QStringLiteral("v-1"), VariantColumn::sku, QStringLiteral("LATER"));
  test::run(std::move(save));
  // The row is looked up after the save has ended, so the checks read its state as the save left
  // it.
  const VariantRowEdit* row = panel->row(QStringLiteral("v-1"));
  // The answer covers only the price that was sent. Marking the row saved would drop the sku typed
  // meanwhile, so it has to stay dirty.
  EXPECT_FALSE(row->saved);
  EXPECT_TRUE(row->dirty());
  EXPECT_EQ(row->sku, u"LATER");
  // The re-read keeps the typed row.
  panel->setProduct(api::ProductDto::fromJson(threeVariants()));
  EXPECT_EQ(panel->row(QStringLiteral("v-1"))->sku, u"LATER");
}

TEST(VariantsPanel, BulkSetSendsOnlyGivenValuesForTheSelection) {
  const char* bulkPath = "/api/v1/app/products/p-1/variants/bulk";
  PanelRig rig;
  rig.service.on("POST", bulkPath, FakeAnswer::json(threeVariants()));
  VariantsPanelModel* panel = rig.panel();
  // v-3 is chosen before v-1 on purpose: the ids in the request follow the order of selection and
  // not the order of the rows.
  panel->setSelected(QStringLiteral("v-3"), true);
  panel->setSelected(QStringLiteral("v-1"), true);
  test::run(panel->bulkSet({}));
  EXPECT_EQ(rig.service.requestCount(), 0u);
  EXPECT_EQ(panel->selected().size(), 2u) << "nothing given: the selection stays";
  // The second value is not given, so its key is missing from the body instead of being null. The
  // cost is typed in Bengali digits and must arrive as the number 50.0.
  test::run(panel->bulkSet({QStringLiteral("80"), std::nullopt, QString::fromUtf8("৫০"), false}));
  ASSERT_EQ(rig.sent("POST", bulkPath).size(), 1u);
  EXPECT_EQ(rig.sent("POST", bulkPath)[0].body,
            R"({"variantIds":["v-3","v-1"],"price":80.0,"costPrice":50.0,"isActive":false})");
  // A bulk set that was stored clears the selection, unlike the empty one above, which leaves both
  // rows selected.
  EXPECT_TRUE(panel->selected().empty());
  EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
}

// A create as its dialog sends it: the panel's request under a key, then the product read again.
QCoro::Task<> sendCreate(VariantsPanelModel& p, std::optional<KeyedRequest> request) {
  // An empty request means the panel found nothing worth sending in the typed text. The cases that
  // expect no write rely on this early return.
  if (!request) co_return;
  const KeyedWrite write = p.productWrite();
  // One fixed key is enough because each case makes a single attempt against its own service.
  const KeyedAttempt attempt = co_await sendAttempt(write, *request, QStringLiteral("k-1"));
  // Only an attempt that brought back a record counts as created. This is the step that leads to
  // the product being read again.
  if (attempt.record) p.created();
}

TEST(VariantsPanel, OptionAndValueRequestsSendOnlyRealChanges) {
  struct Case {
    const char* name;
    // The lambdas are no coroutines themselves; they only hand back the task, so no state of
    // theirs has to outlive the call.
    std::function<QCoro::Task<>(VariantsPanelModel&)> act;
    std::string request;  // empty: nothing sent
    std::string body;
  };
  const Case cases[] = {
      {"add an option with messy values",
       [](VariantsPanelModel& p) {
         // The name is trimmed, and the values are split at commas and trimmed. The blank third
         // entry and the second S are dropped, and the order of first appearance stays: S, M, L.
         return sendCreate(p, p.optionRequest(QStringLiteral(" Colour "), QStringLiteral("S, M, , S,L")));
       },
       "POST /api/v1/app/products/p-1/options", R"({"name":"Colour","values":["S","M","L"]})"},
      {"add an option without values",
       [](VariantsPanelModel& p) {
         // " , " splits into two blank entries, so no value is left and no request is made. An
         // option without values is not sent.
         return sendCreate(p, p.optionRequest(QStringLiteral("Colour"), QStringLiteral(" , ")));
       },
       "", ""},
      {"rename an option to itself",
       [](VariantsPanelModel& p) { return p.renameOption(QStringLiteral("o-1"), QStringLiteral("Size")); }, "", ""},
      {"rename an option",
       [](VariantsPanelModel& p) { return p.renameOption(QStringLiteral("o-1"), QStringLiteral(" Fit ")); },
       "POST /api/v1/app/products/p-1/options/o-1", R"({"name":"Fit"})"},
      {"rename a value to itself",
       [](VariantsPanelModel& p) {
         // ov-1 is already called S, so there is nothing to change and no write goes out. The next
         // case gives no text at all and ends the same way.
         return p.renameValue(QStringLiteral("o-1"), QStringLiteral("ov-1"), QStringLiteral("S"));
       },
       "", ""},
      {"rename a value to nothing",
       [](VariantsPanelModel& p) { return p.renameValue(QStringLiteral("o-1"), QStringLiteral("ov-1"), std::nullopt); },
       "", ""},
      {"rename a value",
       [](VariantsPanelModel& p) {
         return p.renameValue(QStringLiteral("o-1"), QStringLiteral("ov-1"), QStringLiteral("Small"));
       },
       "POST /api/v1/app/products/p-1/options/o-1/values/ov-1", R"({"value":"Small"})"},
      {"add a value",
       [](VariantsPanelModel& p) { return sendCreate(p, p.valueRequest(QStringLiteral("o-1"), QStringLiteral("XL"))); },
       "POST /api/v1/app/products/p-1/options/o-1/values", R"({"value":"XL"})"},
      {"remove a value",
       [](VariantsPanelModel& p) { return p.removeValue(QStringLiteral("o-1"), QStringLiteral("ov-2")); },
       "DELETE /api/v1/app/products/p-1/options/o-1/values/ov-2", ""},
      {"remove an option", [](VariantsPanelModel& p) { return p.removeOption(QStringLiteral("o-1")); },
       "DELETE /api/v1/app/products/p-1/options/o-1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps the recorded requests and the invalidations of one case out of
    // the next.
    PanelRig rig;
    // Every path is answered for both methods, so a request to the wrong place is still recorded
    // and fails the comparison of writes instead of ending in an unknown path.
    for (const char* m : {"POST", "DELETE"}) {
      for (const char* path :
           {"/api/v1/app/products/p-1/options", "/api/v1/app/products/p-1/options/o-1",
            "/api/v1/app/products/p-1/options/o-1/values", "/api/v1/app/products/p-1/options/o-1/values/ov-1",
            "/api/v1/app/products/p-1/options/o-1/values/ov-2"})
        rig.service.on(m, path, FakeAnswer::json(threeVariants()));
    }
    VariantsPanelModel* panel = rig.panel();
    test::run(c.act(*panel));
    const std::vector<std::string> writes = rig.writes();
    if (c.request.empty()) {
      EXPECT_TRUE(writes.empty());
      // A case that sends nothing has no request to look at, so the body check below, which reads
      // the first request, must be skipped.
      continue;
    }
    ASSERT_EQ(writes, std::vector<std::string>{c.request});
    // The write has to be the first request the service saw; a read sent ahead of it would fail
    // here.
    EXPECT_EQ(rig.service.requests()[0].body, c.body);
    EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
  }

  PanelRig rig;
  rig.service.on("DELETE", "/api/v1/app/products/p-1/options/o-1/values/ov-2",
                 FakeAnswer::json(Json{{"message", "in use"}}, 409));
  VariantsPanelModel* panel = rig.panel();
  // The first removal is answered with no and the second with yes. The same call is made twice, so
  // only the answer to the question decides whether the DELETE goes out.
  rig.feedback.answers = {false, true};
  test::run(panel->removeValue(QStringLiteral("o-1"), QStringLiteral("ov-2")));
  EXPECT_EQ(rig.service.requestCount(), 0u) << "a cancelled question sends nothing";
  // The title names the value by its text, M, which the panel finds from the id ov-2.
  EXPECT_EQ(rig.feedback.questions[0].title, QString::fromUtf8("Remove “M”?"));
  test::run(panel->removeValue(QStringLiteral("o-1"), QStringLiteral("ov-2")));
  EXPECT_EQ(rig.feedback.problems.size(), 1u);
  EXPECT_FALSE(rig.invalidator.has("productDetailProvider")) << "a refusal reads nothing again";
}

// The add-option and add-value dialogs over the real panel: a lost answer keeps the dialog
// open and frozen and the retry sends the same bytes under the same key; a refusal frees it for
// an edit under a new key; a reused key reads the product and closes as done.
struct CreateDialogCase {
  const char* name;
  std::function<void(VariantsPanel&)> open;
  std::string path;
  // Pairs of a field's object name and the text to type. The first test also reads these back to
  // prove that a frozen dialog kept what was typed.
  std::vector<std::pair<const char*, const char*>> typed;
  // The field edited after a refusal. Its new text must differ from the typed one, because the
  // test expects the second body to differ from the first.
  const char* changedField;
  const char* changedText;
};

std::vector<CreateDialogCase> createDialogs() {
  return {
      {"add option",
       [](VariantsPanel& p) { p.addOptionButton()->click(); },
       "/api/v1/app/products/p-1/options",
       {{"optionName", "Colour"}, {"optionValues", "Red, Blue"}},
       "optionValues",
       "Red, Green"},
      {"add value",
       [](VariantsPanel& p) {
         // The product has one option, so the first button of this name belongs to o-1, which is
         // why the expected path below names o-1.
         auto* add = p.findChild<QToolButton*>(QStringLiteral("addValue"));
         // A failed assertion returns only from this lambda. The rig's open then finds no dialog
         // and returns null, which stops the test itself.
         ASSERT_NE(add, nullptr);
         add->click();
       },
       "/api/v1/app/products/p-1/options/o-1/values",
       {{"valueText", "XL"}},
       "valueText",
       "XXL"},
  };
}

struct CreateDialogRig : PanelRig {
  CreateDialogRig() {
    // The language is set before the panel is built, because the tests compare English texts such
    // as "Try again".
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    view = new VariantsPanel(panel(), &window);
    window.resize(1100, 800);
    view->resize(window.size());
    window.show();
  }
  FormDialog* open(const CreateDialogCase& c) {
    c.open(*view);
    FormDialog* found = nullptr;
    // The search is repeated on each pass because the dialog may appear only after the click has
    // returned and events have run.
    test::spinUntil([&] { return (found = window.findChild<FormDialog*>()) != nullptr && found->isVisible(); });
    if (found == nullptr) return nullptr;
    for (const auto& [field, text] : c.typed)
      found->findChild<QLineEdit*>(QString::fromLatin1(field))->setText(QString::fromUtf8(text));
    return found;
  }
  static void press(FormDialog* dialog) {
    // The dialog may be deleted while events run, so it is watched through a QPointer. The null
    // test must come first in the condition below: the tail is a child of the dialog and goes with
    // it.
    QPointer<FormDialog> shown(dialog);
    auto* tail = dialog->findChild<DialogTail*>();
    tail->actionButton()->click();
    // The wait ends when the dialog is gone, hidden or no longer busy, so one helper serves both
    // the answers that close it and those that keep it open.
    test::spinUntil([&] { return !shown || !shown->isVisible() || !tail->busy(); });
  }
  // A member of the derived rig is destroyed before the base rig's members, so the window takes
  // the view down while the model it shows still exists.
  QWidget window;
  VariantsPanel* view = nullptr;
};

TEST(VariantsPanel, ACreateDialogKeepsItsKeyAndBytesUntilItsOutcomeIsKnown) {
  for (const CreateDialogCase& c : createDialogs()) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("502, an unreadable 200, then stored");
      CreateDialogRig rig;
      test::FakeIdempotentWrites writes(
          [](const test::FakeIdempotentWrites::Commit&, size_t) { return threeVariants(); });
      // The counter is shared because the handler may be copied when it is stored; a counter
      // captured by value would then count separately in each copy.
      auto seen = std::make_shared<int>(0);
      rig.service.on("POST", c.path, [inner = writes.handler(), seen](const FakeRequest& request) {
        const int n = ++*seen;
        // The first request never reaches the store of writes, so nothing has been committed when
        // the dialog sees the 502.
        if (n == 1) return FakeAnswer::text("Bad gateway", 502);
        // The second request is committed here, before its answer is swapped for a page the client
        // cannot read. The third one then repeats a write that is already stored and must not add
        // another.
        FakeAnswer answer = inner(request);
        if (n == 2) return FakeAnswer::text("<html>proxy</html>", 200, "text/html");
        return answer;
      });
      FormDialog* dialog = rig.open(c);
      ASSERT_NE(dialog, nullptr);
      QPointer<FormDialog> shown(dialog);
      // The two failures differ on the server, nothing stored against stored, but the dialog
      // cannot tell them apart and must behave the same after both.
      for (const char* lost : {"502", "unreadable 200"}) {
        SCOPED_TRACE(lost);
        CreateDialogRig::press(dialog);
        ASSERT_TRUE(shown && dialog->isVisible());
        EXPECT_TRUE(dialog->frozen());
        EXPECT_EQ(dialog->findChild<DialogTail*>()->actionButton()->label(), QStringLiteral("Try again"));
        for (const auto& [field, text] : c.typed) {
          auto* line = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
          EXPECT_EQ(line->text(), QString::fromUtf8(text));
          // Read-only fields are what keep the retry's body equal to the first one.
          EXPECT_TRUE(line->isReadOnly());
        }
      }
      CreateDialogRig::press(dialog);
      // The dialog must be deleted and not just hidden, since the QPointer turns null only then.
      ASSERT_TRUE(test::spinUntil([&] { return !shown; }));
      const std::vector<FakeRequest> sent = rig.sent("POST", c.path);
      ASSERT_EQ(sent.size(), 3u);
      for (const FakeRequest& r : sent) {
        EXPECT_EQ(r.body, sent[0].body);
        EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
      }
      // Without this check the comparison above would also pass if no request had carried a key at
      // all.
      EXPECT_FALSE(sent[0].header("idempotency-key").value_or("").empty());
      // Three requests but a single commit: the one made on the second request, whose answer was
      // lost.
      EXPECT_EQ(writes.commits().size(), 1u);
      EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
    }
    {
      SCOPED_TRACE("a refusal, then an edit");
      CreateDialogRig rig;
      // The answers are used in order: the first request is refused and the second, sent after the
      // edit, is stored.
      rig.service.onSequence(
          "POST", c.path,
          {FakeAnswer::json(Json{{"message", "That value is taken"}}, 422), FakeAnswer::json(threeVariants())});
      FormDialog* dialog = rig.open(c);
      ASSERT_NE(dialog, nullptr);
      QPointer<FormDialog> shown(dialog);
      CreateDialogRig::press(dialog);
      ASSERT_TRUE(shown);
      // A refusal is a known outcome: nothing was stored, so the fields open again and the
      // service's own message is shown.
      EXPECT_FALSE(dialog->frozen());
      EXPECT_EQ(dialog->findChild<DialogTail*>()->problemText(), QStringLiteral("That value is taken"));
      dialog->findChild<QLineEdit*>(QString::fromLatin1(c.changedField))->setText(QString::fromUtf8(c.changedText));
      CreateDialogRig::press(dialog);
      ASSERT_TRUE(test::spinUntil([&] { return !shown; }));
      const std::vector<FakeRequest> sent = rig.sent("POST", c.path);
      ASSERT_EQ(sent.size(), 2u);
      // The edited request is a different one. Under the old key the service could take it for a
      // repeat or refuse the key as reused.
      EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
      EXPECT_NE(sent[1].body, sent[0].body);
    }
    {
      SCOPED_TRACE("a reused key");
      CreateDialogRig rig;
      // The status is 422, as in the refusal above, but the dialog must end differently. The code
      // in the body tells the two apart.
      rig.service.on("POST", c.path,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                           {"message", "This idempotency key was used with another request."}},
                                      422));
      // The dialog settles this outcome by reading the product, so the read needs an answer here.
      // The checks below expect one write, one read and no second attempt.
      rig.service.on("GET", "/api/v1/app/products/p-1", FakeAnswer::json(threeVariants()));
      FormDialog* dialog = rig.open(c);
      ASSERT_NE(dialog, nullptr);
      QPointer<FormDialog> shown(dialog);
      CreateDialogRig::press(dialog);
      ASSERT_TRUE(test::spinUntil([&] { return !shown; }));
      EXPECT_EQ(rig.sent("POST", c.path).size(), 1u);
      EXPECT_EQ(rig.sent("GET", "/api/v1/app/products/p-1").size(), 1u);
      EXPECT_TRUE(rig.invalidator.has("productDetailProvider"));
    }
  }
}

// The add-option dialog as a member sees it while its create runs and once its answer was lost.
TEST(VariantsPanel, ScreenshotsOfACreateDialogBusyAndFrozen) {
  EditorRig rig;
  // The delay leaves time for a picture of the busy state; the 502 that follows brings the frozen
  // one, so a single click gives both pictures.
  rig.service.on("POST", "/api/v1/app/products/p-1/options",
                 FakeAnswer::text("Bad gateway", 502).withDelay(std::chrono::milliseconds(300)));
  test::inEachLook(QSize(1100, 800), [&](QWidget& window, const QString& tag) {
    // The model's parent is the window of the current look, not the rig, because the rig and its
    // service are shared by all looks.
    auto* model = new VariantsPanelModel({rig.client, rig.invalidator, rig.feedback},
                                         api::ProductDto::fromJson(threeVariants()), &window);
    model->setCanEdit(true);
    auto* view = new VariantsPanel(model, &window);
    view->resize(window.size());
    view->addOptionButton()->click();
    FormDialog* dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = window.findChild<FormDialog*>()) && dialog->isVisible(); }));
    dialog->findChild<QLineEdit*>(QStringLiteral("optionName"))->setText(QStringLiteral("Colour"));
    dialog->findChild<QLineEdit*>(QStringLiteral("optionValues"))->setText(QStringLiteral("Red, Blue"));
    dialog->findChild<DialogTail*>()->actionButton()->click();
    // The picture is taken only once the write is under way; right after the click the dialog
    // might not show its busy state yet.
    ASSERT_TRUE(test::spinUntil([&] { return dialog->writing(); }));
    test::saveScreenshot(*dialog, QStringLiteral("variants_create_busy_") + tag);
    // Both conditions are needed: the answer has come in, and it left the outcome unknown.
    ASSERT_TRUE(test::spinUntil([&] { return dialog->frozen() && !dialog->writing(); }));
    test::saveScreenshot(*dialog, QStringLiteral("variants_create_frozen_") + tag);
    // The frozen dialog is closed directly, since its outcome stays open here. The events are then
    // drained so that its leftovers do not run into the next look.
    dialog->done(QDialog::Rejected);
    test::drainEvents();
  });
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// Every header of the variants table shows its whole text in each language ("Compare-at price",
// the Bengali headers were cut at a fixed 104 px).
TEST(VariantsPanelWidget, EveryHeaderFitsItsTextInEachLanguage) {
  for (const char* language : {"en", "bn"}) {
    SCOPED_TRACE(language);
    test::EditorRig rig;
    QWidget window;
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(language)));
    auto* model = new VariantsPanelModel({rig.client, rig.invalidator, rig.feedback},
                                         api::ProductDto::fromJson(threeVariants()), &rig.owner);
    model->setCanEdit(true);
    auto* panel = new VariantsPanel(model, &window);
    window.resize(1100, 700);
    panel->resize(window.size());
    // Section sizes settle only once the panel is shown and its events have run, so the header is
    // measured after both.
    window.show();
    test::drainEvents();
    QHeaderView* header = panel->table()->horizontalHeader();
    // The text is measured in the header's own font, because another font would give other widths,
    // above all for Bengali.
    const QFontMetrics metrics(header->font());
    // The check starts at the second column and leaves out column 0.
    for (int c = 1; c < header->count(); ++c) {
      const QString text = panel->table()->model()->headerData(c, Qt::Horizontal).toString();
      SCOPED_TRACE(text.toStdString());
      // 16 px of room is required beyond the bare text: a heading 90 px wide needs a section of at
      // least 106 px.
      EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(text) + 16);
    }
  }
}

}  // namespace
}  // namespace ivrelt
