// The product form's rules by table: names, prices, compare-at prices, typed amounts against
// stored ones, the categories and description a save sends, the two description conversions
// (round trips over awkward texts) and a variant row's patch.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/products/model/product_rules.h"

namespace ivrelt {
namespace {

using Maybe = std::optional<QString>;
using MaybeProblem = std::optional<ProductProblem>;

// The letters are plain ASCII, one UTF-16 code unit each, so n is the length the name rule sees
// and the cases can sit exactly on its limits.
QString repeated(int n) { return QString(n, u'a'); }

// The validators share one shape: they take the text as typed and return the problem found, or
// nullopt when the text passes. Each rule gets its own table, and productProblemName is checked
// once at the end.
TEST(ProductRules, NamePriceAndCompareAtChecks) {
  struct NameCase {
    const char* name;
    QString text;
    MaybeProblem want;
  };
  // The length is taken after trimming and both limits are inclusive, 2 and 250. "  a  " is five
  // characters but trims to one and fails, while 250 letters plus a blank is 251 characters and
  // passes.
  const NameCase names[] = {
      {"one letter", QStringLiteral("a"), ProductProblem::nameTooShort},
      {"one letter within blanks", QStringLiteral("  a  "), ProductProblem::nameTooShort},
      {"two letters", QStringLiteral("ab"), std::nullopt},
      {"250 letters", repeated(250), std::nullopt},
      {"251 letters", repeated(251), ProductProblem::nameTooLong},
      {"251 characters trimming to 250", repeated(250) + u' ', std::nullopt},
      {"Bengali, counted in code units", QStringLiteral("শাড়ি"), std::nullopt},
  };
  for (const NameCase& c : names) {
    // The trace adds the case's name to a failure message. EXPECT_EQ does not stop the loop, so
    // without the name a failure would not say which row it came from.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validateName(c.text), c.want);
  }

  struct PriceCase {
    const char* name;
    const char* text;
    MaybeProblem want;
  };
  // Text that cannot be read as a number gives the same problem as no text at all, so "abc" and
  // "." report priceRequired. Zero passes: the rule asks for a readable amount, not for one above
  // zero.
  const PriceCase prices[] = {
      {"empty", "", ProductProblem::priceRequired},
      {"blank", "   ", ProductProblem::priceRequired},
      {"a lone point", ".", ProductProblem::priceRequired},
      {"not a number", "abc", ProductProblem::priceRequired},
      {"zero passes", "0", std::nullopt},
      {"half", "0.5", std::nullopt},
  };
  for (const PriceCase& c : prices) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validatePrice(QString::fromUtf8(c.text)), c.want);
  }

  struct CompareCase {
    const char* name;
    const char* compareAt;
    const char* price;
    MaybeProblem want;
  };
  // The compare-at price must be strictly higher, and the two are compared as numbers: "100" and
  // "100.00" differ as text but count as equal, which is too low. If either side is empty there is
  // nothing to compare and no problem is reported.
  const CompareCase compares[] = {
      {"equal to the price", "100", "100.00", ProductProblem::compareAtTooLow},
      {"below the price", "99", "100", ProductProblem::compareAtTooLow},
      {"one cent above", "100.01", "100", std::nullopt},
      {"empty compare-at whatever the price", "", "100", std::nullopt},
      {"any compare-at with an empty price", "5", "", std::nullopt},
  };
  for (const CompareCase& c : compares) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validateCompareAt(QString::fromUtf8(c.compareAt), QString::fromUtf8(c.price)), c.want);
  }
  // The name carries the enum's own name in front of the value's, so renaming either one changes
  // this text.
  EXPECT_EQ(productProblemName(ProductProblem::compareAtTooLow), QStringLiteral("ProductProblem.compareAtTooLow"));
}

TEST(ProductRules, SameAmountComparesNumbers) {
  struct Case {
    const char* name;
    const char* typed;
    Maybe stored;
    bool want;
  };
  // Typed text is matched to the stored amount by value, so reformatting 10.00 as 10 is not an
  // edit. Empty text equals only a missing amount; against a stored 10.00 it differs, which is how
  // clearing a field shows up as a change.
  const Case cases[] = {
      {"10 against 10.00", "10", QStringLiteral("10.00"), true},
      {"blanks around the typed amount", " 10.5 ", QStringLiteral("10.50"), true},
      {"empty against missing", "", std::nullopt, true},
      {"empty against a stored amount", "", QStringLiteral("10.00"), false},
      {"different amounts", "10.01", QStringLiteral("10"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sameAmount(QString::fromUtf8(c.typed), c.stored), c.want);
  }
}

TEST(ProductRules, CategoriesToSendEditOnlyTheMainCategory) {
  // The first entry is the main category, the one the form edits; the entries behind it must
  // survive a save.
  const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  const Maybe a = QStringLiteral("A");
  struct Case {
    const char* name;
    bool isNew;
    QStringList stored;
    Maybe atOpen;
    Maybe now;
    // Two different "nothing" results: nullopt means the categories are left out of the save, an
    // empty list means the save sends a list with no categories in it.
    std::optional<QStringList> want;
  };
  // The category chosen at opening leaves the list and the new choice goes to the front. With A,
  // B, C stored and A at opening, choosing D gives D, B, C; choosing B gives B, C, since B moves
  // up and is not repeated. A new product gets a list even when nothing was chosen, although its
  // two choices are equal.
  const Case cases[] = {
      {"the main category kept: untouched", false, abc, a, a, std::nullopt},
      {"two nones are equal", false, {}, std::nullopt, std::nullopt, std::nullopt},
      {"B chosen moves up, C stays", false, abc, a, QStringLiteral("B"), QStringList{"B", "C"}},
      {"a new category D goes first", false, abc, a, QStringLiteral("D"), QStringList{"D", "B", "C"}},
      {"none chosen keeps the others", false, abc, a, std::nullopt, QStringList{"B", "C"}},
      {"one category removed sends an empty list", false, {QStringLiteral("A")}, a, std::nullopt, QStringList{}},
      {"a new product with D", true, {}, std::nullopt, QStringLiteral("D"), QStringList{"D"}},
      {"a new product without one", true, {}, std::nullopt, std::nullopt, QStringList{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(categoriesToSend(c.isNew, c.stored, c.atOpen, c.now), c.want);
  }
}

TEST(ProductRules, DescriptionToSendLeavesStoredMarkupAlone) {
  const Maybe storedHtml = QStringLiteral("<p><b>Soft</b> cotton</p>");
  const Maybe storedPlain = QStringLiteral("Soft cotton");
  struct Case {
    const char* name;
    bool isNew;
    Maybe plain;
    Maybe html;
    const char* current;
    // As with categories, nullopt sends no description, while a held empty string clears the
    // stored one.
    Maybe want;
  };
  // For a stored product the trimmed field text is compared with the plain form, so blanks at the
  // ends do not cause a save that would replace <b>Soft</b> with unformatted paragraphs. Once the
  // text really differs, the markup is rebuilt from it. A new product has nothing stored yet, so
  // an untouched draft still sends its HTML.
  const Case cases[] = {
      {"changed only by blanks at its ends", false, storedPlain, storedHtml, "  Soft cotton \n", std::nullopt},
      {"emptied clears it", false, storedPlain, storedHtml, "  ", QString()},
      {"changed text is sent as paragraphs", false, storedPlain, storedHtml, "Soft & light",
       QStringLiteral("<p>Soft &amp; light</p>")},
      {"a new product untouched sends the draft's HTML", true, storedPlain, storedHtml, "Soft cotton", storedHtml},
      {"a new product without a draft description", true, std::nullopt, std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(descriptionToSend(c.isNew, c.plain, c.html, QString::fromUtf8(c.current)), c.want);
  }
}

TEST(ProductRules, HtmlAndPlainConversions) {
  struct ToHtml {
    const char* name;
    const char* plain;
    const char* want;
  };
  // Two or more line breaks in a row end a paragraph and a single one becomes <br>. In the first
  // case the three breaks after "milk" make one paragraph boundary, not an empty paragraph. Blank
  // text gives an empty string and no empty <p></p>.
  const ToHtml toHtml[] = {
      {"two blocks, an ampersand and a line break", "Tea & milk\n\n\nLine one\nLine two",
       "<p>Tea &amp; milk</p><p>Line one<br>Line two</p>"},
      {"slash and apostrophe", "50/50 cotton, it's soft", "<p>50&#47;50 cotton, it&#39;s soft</p>"},
      {"angle brackets and quotes", "<b> \"bold\"", "<p>&lt;b&gt; &quot;bold&quot;</p>"},
      {"blank", "  \n\n ", ""},
  };
  for (const ToHtml& c : toHtml) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(htmlFromPlain(QString::fromUtf8(c.plain)), QString::fromUtf8(c.want));
  }

  struct ToPlain {
    const char* name;
    const char* html;
    const char* want;
  };
  // A closing block tag counts as one line break and a break in the source is kept, so </p>
  // followed by a newline gives two breaks, a blank line. Longer runs shrink to two. Entities are
  // decoded once: &amp;lt; becomes &lt; and must not go on to become an angle bracket. References
  // to zero or to a surrogate such as D800 name no character and stay as written.
  const ToPlain toPlain[] = {
      {"paragraphs back to back are one line apart", "<p>One</p><p>Two</p>", "One\nTwo"},
      {"a line break between them makes a blank line", "<p>One</p>\n<p>Two</p>", "One\n\nTwo"},
      {"capital block ends and other tags", "<UL><LI>One</LI><LI>Two</LI></UL><H2>Head</H2><span>x</span>",
       "One\nTwo\nHead\nx"},
      {"an escaped entity stays text", "&amp;lt;", "&lt;"},
      {"every apostrophe form", "&#39;&#039;&#x27;&apos;", "''''"},
      {"numeric references, decimal and hex", "50&#47;50 &#x2F; &#2472;", "50/50 / \u09a8"},
      {"an escaped numeric reference stays text", "&amp;#47;", "&#47;"},
      {"a reference to no character stays", "&#0; &#xD800;", "&#0; &#xD800;"},
      {"four breaks collapse to a blank line", "a<br><br/><br /><br>b", "a\n\nb"},
      {"capital entities stay as written", "&AMP; &LT;", "&AMP; &LT;"},
      {"nbsp", "a&nbsp;b", "a b"},
  };
  for (const ToPlain& c : toPlain) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plainFromHtml(QString::fromUtf8(c.html)), QString::fromUtf8(c.want));
  }
  // A missing description stays missing and does not turn into an empty text, so a caller can
  // still tell the two apart.
  EXPECT_EQ(plainFromHtml(std::nullopt), std::nullopt);
}

TEST(ProductRules, AwkwardDescriptionsSurviveTenEdits) {
  struct Case {
    const char* name;
    const char* typed;
    const char* shown;  // what the field shows after any number of saves
  };
  // Only the last case changes, and only on the first save. "a\n\nb & c" becomes two paragraphs,
  // which read back one line apart; the second save then writes one paragraph with a <br>, which
  // reads back the same, so the text is stable from there on.
  const Case cases[] = {
      {"slashes", "50/50 cotton / polyester, size 3/4", "50/50 cotton / polyester, size 3/4"},
      {"quotes and brackets", "He said \"it's 5' long\" & <wide>", "He said \"it's 5' long\" & <wide>"},
      {"entities typed as text", "&amp; &lt;b&gt; &#47; typed", "&amp; &lt;b&gt; &#47; typed"},
      {"Bengali", "শাড়ি / পাঞ্জাবি — \"১০০%\" সুতি", "শাড়ি / পাঞ্জাবি — \"১০০%\" সুতি"},
      {"a line break", "Line one\nLine two / three", "Line one\nLine two / three"},
      {"paragraphs come back one line apart", "a\n\nb & c", "a\nb & c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString plain = QString::fromUtf8(c.typed);
    for (int i = 0; i < 10; ++i) {
      plain = plainFromHtml(htmlFromPlain(plain)).value_or(QStringLiteral("<none>"));
      // ASSERT leaves the test at the first save that drifts, since later rounds would start from
      // text that is already wrong.
      ASSERT_EQ(plain, QString::fromUtf8(c.shown)) << "after save " << i + 1;
    }
  }
}

TEST(ProductRules, VariantPatchHoldsOnlyChangedFields) {
  // These values and those of the typed variant below are given by position, so both must follow
  // the order the types expect. The amounts differ only in how they are written, 150.00 against
  // 150, and so count as unchanged.
  const StoredVariant stored{true, QStringLiteral("150.00"), QStringLiteral("80.00"), QStringLiteral("10.00"),
                             QStringLiteral("TEE-RED")};
  const TypedVariant same{true, QStringLiteral("150"), QStringLiteral("80"), QStringLiteral("10"),
                          QStringLiteral("TEE-RED")};
  struct Case {
    const char* name;
    TypedVariant typed;
    const char* want;
  };
  // Copies the unchanged row and applies one edit to the copy, so whatever appears in a case's
  // patch comes from that edit alone.
  const auto with = [&](auto change) {
    TypedVariant t = same;
    change(t);
    return t;
  };
  // Emptied fields are not treated alike: an emptied compare-at price is sent as null to clear it,
  // while an emptied sku is left out and the stored one stays. The sku comparison is
  // case-sensitive and works on the trimmed text.
  const Case cases[] = {
      {"nothing changed", same, "{}"},
      {"only the switch off", with([](TypedVariant& t) { t.isActive = false; }), R"({"isActive":false})"},
      {"compare-at emptied", with([](TypedVariant& t) { t.compareAtPrice.clear(); }), R"({"compareAtPrice":null})"},
      {"sku differing in case only, trimmed", with([](TypedVariant& t) { t.sku = QStringLiteral(" tee-red "); }),
       R"({"sku":"tee-red"})"},
      {"an emptied sku changes nothing", with([](TypedVariant& t) { t.sku.clear(); }), "{}"},
      {"price, cost and switch in order", with([](TypedVariant& t) {
         // The fields are set in the reverse of the expected order, so the order in the patch has
         // to come from variantPatch.
         t.isActive = false;
         t.costPrice = QStringLiteral("82.5");
         t.price = QStringLiteral("12");
       }),
       R"({"price":12,"costPrice":82.5,"isActive":false})"},
      {"an unreadable price is null", with([](TypedVariant& t) { t.price = QStringLiteral("."); }),
       R"({"price":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the dumped text also checks key order and value types: 82.5 must be a bare number,
    // not a quoted string.
    EXPECT_EQ(variantPatch(stored, c.typed).dump(), c.want);
  }
}

}  // namespace
}  // namespace ivrelt
