// The draft: dirty per field through edits and back, problems per field and when they show, the
// change body with its nulls and key order, refetches against unsaved edits.
#include "core/form/form_draft.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ivrelt {
namespace {

// Runs a form draft through edits, loads, saves and discards on a small store form. The form's
// constructor gives each field its starting value and, for the texts, the rule that shapes what is
// sent; its checks then read the fields back as text. Edits go in through set, setText or setFlag
// and move a field away from its loaded value, which the dirty flags and the change body are
// measured against. load and markSaved move that loaded value, while discard returns to it. Every
// test builds its own ShopDraft, so nothing carries over between them.
enum class ShopProblem { nameShort, compareBelowPrice };

// A small store form: a name that must not be blank, a tagline a blank clears, two prices.
struct ShopDraft : Draft<ShopProblem> {
  // The order of the addField calls is part of what the tests expect: keys(), changes() and body()
  // follow it. Moving a field here breaks the expected lists and JSON texts below.
  ShopDraft() {
    addField(QStringLiteral("name"), "Corner", FormDraft::trimmed);
    addField(QStringLiteral("tagline"), "Fresh", FormDraft::trimmedOrNull);
    addField(QStringLiteral("price"), "100", FormDraft::trimmed);
    // With trimmedOrNull the empty start and a typed "  " both come out as null, which is why
    // blanks typed here leave the field clean.
    addField(QStringLiteral("compareAt"), "", FormDraft::trimmedOrNull);
    addField(QStringLiteral("featured"), false);
    addCheck(QStringLiteral("name"), [](const FormDraft& d) -> std::optional<ShopProblem> {
      // Trims before measuring, so blanks cannot make up the length: " A " counts as 1 and is
      // refused, "Corner" counts as 6 and passes.
      if (d.text(QStringLiteral("name")).trimmed().size() < 2) return ShopProblem::nameShort;
      return std::nullopt;
    });
    addCheck(QStringLiteral("compareAt"), [](const FormDraft& d) -> std::optional<ShopProblem> {
      const QString compare = d.text(QStringLiteral("compareAt")).trimmed();
      if (!compare.isEmpty() && compare.toDouble() <= d.text(QStringLiteral("price")).toDouble())
        return ShopProblem::compareBelowPrice;
      return std::nullopt;
    });
  }
};

TEST(FormDraft, DirtyPerFieldThroughEditsAndBack) {
  struct Edit {
    const char* key;
    Json value;
  };
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::vector<const char*> dirty;
  };
  // Dirtiness is judged on the value that would be sent, not on the typing: "Corner " trims to
  // "Corner" and stays clean. The row with a flag and a text edits featured first but expects
  // tagline first, as declared.
  const Case cases[] = {
      {"untouched", {}, {}},
      {"one text", {{"name", "Corner Shop"}}, {"name"}},
      {"typed and typed back", {{"name", "Corner Shop"}, {"name", "Corner"}}, {}},
      {"a trailing blank sends the same", {{"name", "Corner "}}, {}},
      {"a blank typed into an empty clearable field", {{"compareAt", "  "}}, {}},
      {"a flag and a text", {{"featured", true}, {"tagline", ""}}, {"tagline", "featured"}},
      {"a flag on and off", {{"featured", true}, {"featured", false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShopDraft draft;
    for (const Edit& e : c.edits) draft.set(QString::fromLatin1(e.key), e.value);
    QStringList dirty;
    // Collecting through keys() makes the comparison cover the order of the fields as well as
    // which ones are dirty.
    for (const QString& key : draft.keys())
      if (draft.dirty(key)) dirty.append(key);
    QStringList want;
    for (const char* key : c.dirty) want.append(QString::fromLatin1(key));
    EXPECT_EQ(dirty, want);
    EXPECT_EQ(draft.dirty(), !want.isEmpty());
    EXPECT_EQ(draft.dirtyCount(), want.size());
  }
}

TEST(FormDraft, ChangesHoldTheChangedFieldsInDeclaredOrderWithExplicitNulls) {
  ShopDraft draft;
  // Edited out of order: the body follows the declaration, not the typing.
  draft.setFlag(QStringLiteral("featured"), true);
  // Three blanks become null, and the change must carry that null: leaving the key out would say
  // that the tagline is unchanged.
  draft.setText(QStringLiteral("tagline"), QStringLiteral("   "));
  draft.setText(QStringLiteral("name"), QStringLiteral("  Corner Shop "));
  EXPECT_EQ(draft.changes().dump(), R"({"name":"Corner Shop","tagline":null,"featured":true})");
  // Unlike changes(), body() also holds the untouched fields, so price appears with its starting
  // value and the empty compareAt as null.
  EXPECT_EQ(draft.body().dump(),
            R"({"name":"Corner Shop","tagline":null,"price":"100","compareAt":null,"featured":true})");
}

TEST(FormDraft, ProblemsPerFieldShowOnceTouchedOrRevealed) {
  ShopDraft draft;
  // The bad name comes in through load because setText would mark the field as touched, and the
  // problem would then show at once.
  draft.load(Json{{"name", ""}}, FormDraft::Load::always);
  // Wrong from the start but not yet touched: found, not shown.
  EXPECT_EQ(draft.problem(QStringLiteral("name")), ShopProblem::nameShort);
  EXPECT_FALSE(draft.shownProblem(QStringLiteral("name")).has_value());
  EXPECT_FALSE(draft.valid());

  draft.setText(QStringLiteral("compareAt"), QStringLiteral("90"));
  EXPECT_EQ(draft.shownProblem(QStringLiteral("compareAt")), ShopProblem::compareBelowPrice);
  EXPECT_FALSE(draft.shownProblem(QStringLiteral("name")).has_value()) << "an edit elsewhere shows nothing here";
  // The check reads another field: raising the compare-at above the price clears it.
  draft.setText(QStringLiteral("compareAt"), QStringLiteral("120"));
  // Asks problem() rather than shownProblem(), so an empty answer means that the check passes and
  // not merely that its result is hidden.
  EXPECT_FALSE(draft.problem(QStringLiteral("compareAt")).has_value());

  draft.revealProblems();
  EXPECT_EQ(draft.shownProblem(QStringLiteral("name")), ShopProblem::nameShort);
  EXPECT_TRUE(draft.showsProblem(QStringLiteral("name")));
  const auto problems = draft.problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].first, QStringLiteral("name"));

  draft.setText(QStringLiteral("name"), QStringLiteral("Corner"));
  EXPECT_TRUE(draft.valid());
}

TEST(FormDraft, ARefetchWaitsWhileEditsAreUnsavedAndASaveAnswerAlwaysLands) {
  ShopDraft draft;
  int changes = 0;
  // A connection to a plain lambda calls it directly during the emit, so the count is already up
  // to date when setText returns.
  QObject::connect(&draft, &FormDraft::changed, [&] { ++changes; });
  draft.setText(QStringLiteral("name"), QStringLiteral("Typed"));
  EXPECT_EQ(changes, 1);
  draft.setText(QStringLiteral("name"), QStringLiteral("Typed"));
  EXPECT_EQ(changes, 1) << "the same value again is no change";

  // The refusal covers the whole record: tagline was not edited, yet it keeps "Fresh" because name
  // has an unsaved edit.
  EXPECT_FALSE(draft.load(Json{{"name", "From the service"}, {"tagline", "New"}}));
  EXPECT_EQ(draft.text(QStringLiteral("name")), QStringLiteral("Typed"));
  EXPECT_EQ(draft.text(QStringLiteral("tagline")), QStringLiteral("Fresh"));

  EXPECT_TRUE(draft.load(Json{{"name", "Typed"}, {"tagline", "New"}}, FormDraft::Load::always));
  EXPECT_FALSE(draft.dirty());
  EXPECT_EQ(draft.loaded(QStringLiteral("tagline")), Json("New"));
  EXPECT_EQ(draft.loaded(QStringLiteral("price")), Json("100")) << "a key the record lacks keeps its value";

  draft.setText(QStringLiteral("price"), QStringLiteral("120"));
  // Makes the typed 120 the new loaded value. The later discard of 130 therefore goes back to 120
  // and not to the 100 the form began with.
  draft.markSaved();
  EXPECT_FALSE(draft.dirty());
  draft.setText(QStringLiteral("price"), QStringLiteral("130"));
  draft.discard();
  EXPECT_EQ(draft.text(QStringLiteral("price")), QStringLiteral("120"));
  EXPECT_FALSE(draft.touched(QStringLiteral("price")));
}

TEST(FormDraft, AMisspeltOrRepeatedKeyIsAFaultOfTheForm) {
  ShopDraft draft;
  // An unknown key throws on reading and on writing alike, so a typing slip in a form cannot pass
  // as an empty field.
  EXPECT_THROW((void)draft.value(QStringLiteral("nmae")), std::out_of_range);
  EXPECT_THROW(draft.setText(QStringLiteral("nmae"), QStringLiteral("x")), std::out_of_range);
  EXPECT_THROW(draft.addField(QStringLiteral("name"), ""), std::logic_error);
}

}  // namespace
}  // namespace ivrelt
