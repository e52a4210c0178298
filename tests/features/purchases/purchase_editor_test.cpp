// The purchase order editor's rules: the default location and supplier, when the form may be
// saved, the previews of the totals, the expected day both ways, the draft's lines merged, and
// the bodies a save sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen/invalidator.h"
#include "features/purchases/model/purchase_editor_model.h"
#include "purchases_fixtures.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

api::LocationDto editorLocation(const char* id, bool active, bool isDefault) {
  api::LocationDto l;
  l.id = QString::fromLatin1(id);
  l.name = QStringLiteral("Location ") + l.id;
  l.isActive = active;
  l.isDefault = isDefault;
  return l;
}

api::SupplierDto editorSupplier(const char* id, bool active) {
  api::SupplierDto s;
  s.id = QString::fromLatin1(id);
  s.name = QStringLiteral("Supplier ") + s.id;
  s.isActive = active;
  return s;
}

// The key repeats the variant id, so lines of different variants have different keys. Quantity and
// cost are read as UTF-8 because some cases pass Bengali digits, which Latin-1 would garble.
EditorLine editorLineOf(const char* quantity, const char* cost, const char* variant = "v-1") {
  return {.key = QString::fromLatin1(variant),
          .variantId = QString::fromLatin1(variant),
          .name = QStringLiteral("Tea"),
          .subtitle = {},
          .quantity = QString::fromUtf8(quantity),
          .cost = QString::fromUtf8(cost)};
}

// The order of choice is the counter's default, then the shop's default, then the first active
// location, then none. A location that is switched off is passed over at each step.
TEST(PurchaseEditorTest, TheDefaultLocationAndSupplierWhileUnset) {
  const api::LocationDto a = editorLocation("A", true, true);
  const api::LocationDto b = editorLocation("B", true, false);
  struct Case {
    const char* name;
    std::vector<api::LocationDto> locations;
    std::optional<QString> counter;
    std::optional<QString> want;
  };
  // In the fourth case X is marked as default but inactive, so it is skipped; C wins over B only
  // because it comes first in the list.
  const Case cases[] = {
      {"the counter's default B", {a, b}, QStringLiteral("B"), QStringLiteral("B")},
      {"no counter default: the shop's default A", {a, b}, std::nullopt, QStringLiteral("A")},
      {"the counter's default switched off",
       {a, editorLocation("B", false, false)},
       QStringLiteral("B"),
       QStringLiteral("A")},
      {"no default at all: the first active",
       {editorLocation("X", false, true), editorLocation("C", true, false), b},
       std::nullopt,
       QStringLiteral("C")},
      {"nothing active: none", {editorLocation("A", false, true)}, QStringLiteral("A"), std::nullopt},
      {"no locations (loading or failed)", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(defaultLocationId(c.locations, c.counter), c.want);
  }
  // Suppliers have no default mark, so the first active one in list order is taken: s0 is
  // inactive, and s1 comes before s2.
  EXPECT_EQ(defaultSupplierId({editorSupplier("s0", false), editorSupplier("s1", true), editorSupplier("s2", true)}),
            QStringLiteral("s1"));
  EXPECT_EQ(defaultSupplierId({editorSupplier("s0", false)}), std::nullopt);
  EXPECT_EQ(defaultSupplierId({}), std::nullopt);
}

// The model needs an invalidator to be built, but these tests save nothing, so both calls can be
// ignored.
class EditorNoInvalidator final : public Invalidator {
 public:
  void invalidate(const ProviderHandle&) override {}
  void invalidate(const FamilyHandle&) override {}
};

// A preselected supplier wins over the default, and what the defaults fill in must not count as a
// change of the user's.
TEST(PurchaseEditorTest, APreselectedSupplierIsKeptAndDefaultsAreNoEdit) {
  EditorNoInvalidator invalidator;
  test::RecordingFeedback feedback;
  const std::vector<api::SupplierDto> offered{editorSupplier("s1", true)};
  const std::vector<api::LocationDto> locations{editorLocation("A", true, true)};
  struct Case {
    const char* name;
    std::optional<QString> preselected;
    const char* wantSupplier;
  };
  // "s-far" is not among the offered suppliers and must still be kept. The last case holds an
  // empty string inside a set optional, which is not the same as no value but has to be treated
  // like it.
  const Case cases[] = {
      {"beyond the 100 offered", QStringLiteral("s-far"), "s-far"},
      {"none: the first active", std::nullopt, "s1"},
      {"an empty one counts as none", QString(), "s1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The client may be null here because nothing in this test loads or sends.
    PurchaseEditorModel model({.client = nullptr, .invalidator = invalidator, .feedback = feedback, .open = {}},
                              std::nullopt, c.preselected);
    model.applyDefaults(offered, locations, std::nullopt);
    EXPECT_EQ(model.form().supplierId, QString::fromLatin1(c.wantSupplier));
    EXPECT_EQ(model.form().locationId, QStringLiteral("A"));
    // The draft must be compared with the form as it stands after the defaults. Compared with an
    // empty form, the filled-in supplier and location would already look like edits.
    EXPECT_FALSE(model.leaveDraft()->dirty()) << "leaving an untouched form asks nothing";
    model.setNote(QStringLiteral("Call first"));
    // One real edit, the note, is enough to make the form dirty.
    EXPECT_TRUE(model.leaveDraft()->dirty());
  }
  // Two openings, two keys; each of the "po-create-" kind.
  PurchaseEditorModel first({.client = nullptr, .invalidator = invalidator, .feedback = feedback, .open = {}},
                            std::nullopt, std::nullopt);
  PurchaseEditorModel second({.client = nullptr, .invalidator = invalidator, .feedback = feedback, .open = {}},
                             std::nullopt, std::nullopt);
  EXPECT_TRUE(first.createKey().startsWith(QStringLiteral("po-create-")));
  EXPECT_NE(first.createKey(), second.createKey());
}

TEST(PurchaseEditorTest, TheFormMaySaveOnlyWithWholeQuantitiesAndCostsOfZeroOrMore) {
  struct Case {
    const char* name;
    const char* quantity;
    const char* cost;
    bool valid;
  };
  // The Bengali case reads as 3 at 12.5, the same values as the first. A quantity must be a whole
  // number of at least 1, while a cost may be 0 but not negative or missing.
  const Case cases[] = {
      {"3 at 12.5", "3", "12.5", true},
      {"a cost of 0", "1", "0", true},
      {"Bengali digits", "\u09e9", "\u09e7\u09e8.\u09eb", true},
      {"quantity 0", "0", "10", false},
      {"quantity 2.5", "2.5", "10", false},
      {"no quantity", "", "10", false},
      {"a cost of -5", "1", "-5", false},
      {"a lone point", "1", ".", false},
      {"no cost", "1", "", false},
      {"letters", "abc", "10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Supplier and location are set, so only the line's quantity and cost can decide the result.
    EditorForm form{.supplierId = QStringLiteral("s1"), .locationId = QStringLiteral("A")};
    form.lines.push_back(editorLineOf(c.quantity, c.cost));
    EXPECT_EQ(editorValid(form), c.valid);
  }
  EditorForm form{.supplierId = QStringLiteral("s1"), .locationId = QStringLiteral("A")};
  EXPECT_FALSE(editorValid(form)) << "no line";
  form.lines.push_back(editorLineOf("1", "1"));
  EXPECT_TRUE(editorValid(form));
  // The form was valid just before this, so the missing location is the only reason for the
  // refusal that follows.
  form.locationId.reset();
  EXPECT_FALSE(editorValid(form)) << "no location";
  // A fraction is not rounded down to 2. It counts as 0, the same as an empty field, and 0 is what
  // makes the form invalid.
  EXPECT_EQ(lineQuantity(QStringLiteral("2.5")), 0);
  EXPECT_EQ(lineQuantity(QString()), 0);
}

TEST(PurchaseEditorTest, TotalsArePreviewsOfWhatIsTyped) {
  const std::vector<EditorLine> lines{editorLineOf("3", "12.5", "v-1"), editorLineOf("3", "12.5", "v-2")};
  // 3 x 12.5 = 37.50, and two such lines make 75.00.
  EXPECT_EQ(lineTotal(lines[0]).toStringFixed(2), QStringLiteral("37.50"));
  EXPECT_EQ(orderTotal(lines).toStringFixed(2), QStringLiteral("75.00"));
  // A cost that cannot be read counts as 0 in the preview, so a half-typed number gives a total
  // instead of an error.
  EXPECT_EQ(lineTotal(editorLineOf("3", ".")).toStringFixed(2), QStringLiteral("0.00"));
  // The quantity is not whole, so it counts as 0 and the line shows 0.00 rather than 25.00.
  EXPECT_EQ(lineTotal(editorLineOf("2.5", "10")).toStringFixed(2), QStringLiteral("0.00"));
}

// The shop's day runs six hours ahead of UTC, so its midnight falls at 18:00 UTC on the day
// before.
TEST(PurchaseEditorTest, TheExpectedDayGoesOutAsTheShopDaysStartAndComesBack) {
  const QDate day(2026, 12, 13);
  EXPECT_EQ(expectedAtText(day), QStringLiteral("2026-12-12T18:00:00.000Z"));
  EXPECT_EQ(expectedDayOf(QStringLiteral("2026-12-12T18:00:00.000Z")), day);
  // One second before 18:00 UTC is 23:59:59 in the shop, so this is still the 13th. Taking the
  // date straight from the text would agree here but give the 12th in the check above.
  EXPECT_EQ(expectedDayOf(QStringLiteral("2026-12-13T17:59:59.000Z")), day);
  EXPECT_EQ(expectedDayOf(QStringLiteral("not a day")), std::nullopt);
  EXPECT_EQ(expectedDayOf(std::nullopt), std::nullopt);

  struct Case {
    const char* name;
    std::optional<QDate> expected;
    bool hadExpected;
    const char* want;  // the update's "expectedAt", "absent" when left out
  };
  // Without a day, hadExpected decides: a draft that had one sends null to clear it, and a draft
  // that never had one leaves the field out.
  const Case cases[] = {
      {"saved back unchanged", day, true, "\"2026-12-12T18:00:00.000Z\""},
      {"cleared on a draft that had one", std::nullopt, true, "null"},
      {"never had one", std::nullopt, false, "absent"},
      {"set on a draft without one", QDate(2027, 1, 2), false, "\"2027-01-01T18:00:00.000Z\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorForm form{.supplierId = QStringLiteral("s1"), .locationId = QStringLiteral("A")};
    form.expected = c.expected;
    form.hadExpected = c.hadExpected;
    const Json body = updatePurchaseBody(form).toJson();
    // A dumped string keeps its quotes, so the bare word absent cannot be mistaken for a value
    // that was sent.
    EXPECT_EQ(body.contains("expectedAt") ? body["expectedAt"].dump() : std::string("absent"), c.want);
  }
}

// Lines are merged when variant and cost both match. The merged line keeps the key, the place and
// the cost text of the first, and its quantity is the sum.
TEST(PurchaseEditorTest, ADraftsLinesOfOneVariantAtOneCostBecomeOneLine) {
  const auto item = [](const char* id, const char* variant, int quantity, const char* cost) {
    return test::poItemJson(id, quantity, 0, 0, cost, false,
                            Json{{"variantId", variant}, {"name", std::string("Item ") + variant}});
  };
  struct Case {
    const char* name;
    Json items;
    std::vector<std::string> want;  // key variant quantity cost
  };
  // In the first case "1250.00" and "1250" are equal as amounts, so 2 + 3 = 5 under it-1, although
  // another variant stands between them. At 100.00 and 90.00 the lines stay apart, since merging
  // would lose one of the costs.
  const Case cases[] = {
      {"one variant at one cost, written two ways",
       Json::array({item("it-1", "v-1", 2, "1250.00"), item("it-2", "v-2", 1, "5.00"), item("it-3", "v-1", 3, "1250")}),
       {"it-1 v-1 5 1250.00", "it-2 v-2 1 5.00"}},
      {"one variant at two costs stays two lines",
       Json::array({item("it-1", "v-1", 2, "100.00"), item("it-2", "v-1", 3, "90.00")}),
       {"it-1 v-1 2 100.00", "it-2 v-1 3 90.00"}},
      {"a line of 0 is kept", Json::array({item("it-1", "v-1", 0, "1.00")}), {"it-1 v-1 0 1.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<api::PurchaseItemDto> items;
    for (const Json& j : c.items) items.push_back(api::PurchaseItemDto::fromJson(j));
    std::vector<std::string> got;
    // Key, variant, quantity and cost are joined into one string per line, so a failed check
    // prints the whole line.
    for (const EditorLine& l : draftLines(items))
      got.push_back((l.key + u' ' + l.variantId + u' ' + l.quantity + u' ' + l.cost).toStdString());
    EXPECT_EQ(got, c.want);
  }
  // The subtitle joins what is present.
  Json labelled = test::poItemJson("it-9", 1, 0, 0, "1.00", false, Json{{"variantLabel", "Red"}});
  // The label and the SKU are joined by a middle dot; the SKU in the fixture derives from the
  // item's id, "it-9".
  EXPECT_EQ(draftLines({api::PurchaseItemDto::fromJson(labelled)})[0].subtitle,
            QString::fromUtf8("Red \u00b7 SKU-it-9"));
}

TEST(PurchaseEditorTest, TheBodiesOfASave) {
  // A note of spaces counts as empty, but the two bodies treat it differently: the creation leaves
  // the field out, while the update sends "" so that an earlier note is cleared.
  EditorForm form{.supplierId = QStringLiteral("s1"), .locationId = QStringLiteral("A"), .note = QStringLiteral("   ")};
  // The Bengali 2 must come out as the number 2, and a cost of 0 must be sent as 0 and not dropped
  // as if it were missing.
  form.lines = {editorLineOf("3", "12.5", "v-1"), editorLineOf("\u09e8", "0", "v-2")};
  EXPECT_EQ(createPurchaseBody(form, false).toJson().dump(),
            R"({"supplierId":"s1","locationId":"A","items":[{"variantId":"v-1","quantity":3,"unitCost":12.5},)"
            R"({"variantId":"v-2","quantity":2,"unitCost":0}],"placeNow":false})");
  // The update has no "placeNow", since placing a draft is a request of its own. It has no
  // "expectedAt" either, because this form has no day and never had one.
  EXPECT_EQ(updatePurchaseBody(form).toJson().dump(),
            R"({"supplierId":"s1","locationId":"A","items":[{"variantId":"v-1","quantity":3,"unitCost":12.5},)"
            R"({"variantId":"v-2","quantity":2,"unitCost":0}],"note":""})");
  // The spaces around the note are trimmed before it is sent.
  form.note = QStringLiteral(" Call first ");
  form.expected = QDate(2026, 12, 13);
  // Dumped text is compared, so this also fixes the order of the fields: note and expected day
  // come after the items and before "placeNow".
  EXPECT_EQ(createPurchaseBody(form, true).toJson().dump(),
            R"({"supplierId":"s1","locationId":"A","items":[{"variantId":"v-1","quantity":3,"unitCost":12.5},)"
            R"({"variantId":"v-2","quantity":2,"unitCost":0}],"note":"Call first",)"
            R"("expectedAt":"2026-12-12T18:00:00.000Z","placeNow":true})");
}

}  // namespace
}  // namespace ivrelt
