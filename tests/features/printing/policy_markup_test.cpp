/*
 * Checks the shop policy text on its way from typed markup to the stored tags, back to markup for
 * editing, and on to printed elements. The markup test runs a table through both directions,
 * feeding the stored text just made into the way back. The printing tests flatten the elements
 * into short strings with a helper that parses the lines of doc::drawnRuns, so text, style and
 * line breaks can be compared without pixels.
 */
#include "features/printing/public/invoice/policy_markup.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <optional>

#include "features/printing/model/invoice/invoice_layout.h"
#include "features/printing/public/document/render.h"

namespace ivrelt::invoice {
namespace {

// What each element prints, its runs joined without blanks, bold runs between "**", italic
// ones between "*", a new line of print as "/".
QStringList printed(const doc::Elements& elements) {
  // Group 1 is the y position, group 2 the style words, group 3 the text: "text 0,12 14 bold:
  // Returns" gives 12, bold and Returns. The pattern depends on the format of drawnRuns; if that
  // changes, lines stop matching and the results turn empty.
  static const QRegularExpression run(QStringLiteral(R"(^text -?\d+,(-?\d+) [\d.]+((?: [a-z]+)*): (.*)$)"));
  QStringList out;
  for (const doc::ElementPtr& element : elements) {
    QString text;
    std::optional<int> lastY;
    // The elements are laid out 500 wide. Text too long for that would wrap and show a "/" just
    // like a real line break, so the samples are short.
    for (const QString& line : doc::drawnRuns(*element, 500)) {
      const QRegularExpressionMatch m = run.match(line);
      // Lines that draw something other than text are skipped, which leaves an empty string for an
      // element such as a rule.
      if (!m.hasMatch()) continue;
      const QStringList flags = m.captured(2).split(u' ', Qt::SkipEmptyParts);
      QString piece = m.captured(3).remove(u' ');
      if (flags.contains(QStringLiteral("italic"))) piece = u'*' + piece + u'*';
      if (flags.contains(QStringLiteral("bold"))) piece = QStringLiteral("**") + piece + QStringLiteral("**");
      // A run on another y than the run before it starts a new line. A list number and its text
      // share one y, so they read as "1.Bill".
      if (lastY && *lastY != m.captured(1).toInt()) text += u'/';
      lastY = m.captured(1).toInt();
      text += piece;
    }
    // Added even when empty, so the list has one entry per element and its length can be checked.
    out << text;
  }
  return out;
}

// The last column often differs from the first, since the way back writes one fixed form: "2)
// Second" returns as "2. Second", and blocks are parted by a blank line even where the typed text
// had none.
TEST(PolicyMarkup, MarkupToStoredTextAndBack) {
  struct Case {
    const char* name;
    const char* markup;
    const char* stored;
    const char* back;  // the markup the stored text opens as
  };
  const Case cases[] = {
      {"heading, paragraph, numbered list and rule", "## Terms\n\nLine one\nLine two\n\n1. First\n2) Second\n---",
       "<h2>Terms</h2><p>Line one<br>Line two</p><ol><li>First</li><li>Second</li></ol><hr>",
       "## Terms\n\nLine one\nLine two\n\n1. First\n2. Second\n\n---"},
      {"a bullet after a paragraph line closes the paragraph", "Para\n- item", "<p>Para</p><ul><li>item</li></ul>",
       "Para\n\n- item"},
      {"a paragraph line after an item closes the list", "- a\nPara", "<ul><li>a</li></ul><p>Para</p>", "- a\n\nPara"},
      {"a numbered item after a bullet opens a new list", "- a\n1. b", "<ul><li>a</li></ul><ol><li>b</li></ol>",
       "- a\n\n1. b"},
      {"near misses are paragraph lines", "1.5 kg\n#### four\n##two", "<p>1.5 kg<br>#### four<br>##two</p>",
       "1.5 kg\n#### four\n##two"},
      {"ampersand and angle brackets are escaped", "Fish & <chips>", "<p>Fish &amp; &lt;chips&gt;</p>",
       "Fish & <chips>"},
      {"bold and italic", "**Keep** the *box*", "<p><strong>Keep</strong> the <em>box</em></p>", "**Keep** the *box*"},
      {"small heading, CR LF and blanks trimmed", "  ### Small  \r\n\r\n  text  ", "<h3>Small</h3><p>text</p>",
       "### Small\n\ntext"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Going back starts from this result and not from the expected text, so an error here can make
    // both checks of a case fail.
    const QString stored = markupToPolicy(QString::fromUtf8(c.markup));
    EXPECT_EQ(stored, QString::fromUtf8(c.stored));
    EXPECT_EQ(policyToMarkup(stored), QString::fromUtf8(c.back));
  }
}

TEST(PolicyMarkup, StoredTextFromElsewhereOpensWithWhatItCan) {
  // Loose text, an upper case tag and a tag with attributes are all passed over; what remains is
  // the list item, with its &nbsp; opened as a blank.
  EXPECT_EQ(policyToMarkup(QStringLiteral("intro<P>caps</P><p class=\"x\">attr</p><ol><li>a&nbsp;b</li></ol>")),
            QStringLiteral("1. a b"));
  // Closed forms of the line break and the rule are understood like the plain ones.
  EXPECT_EQ(policyToMarkup(QStringLiteral("<p>one<br/>two</p><hr />")), QStringLiteral("one\ntwo\n\n---"));
}

TEST(PolicyText, PrintedItemsAndTheirStyles) {
  const QString stored =
      markupToPolicy(QStringLiteral("## Returns\nWithin **7 days** & *boxed*\n\n1. Bill\n2. Box\n\n- Note"));
  // The escaped ampersand prints as a plain one, and list items carry their number or bullet in
  // the printed text.
  EXPECT_EQ(printed(policyElements(stored, {})),
            (QStringList{"**Returns**", "Within**7days**&*boxed*", "1.Bill", "2.Box", "•Note"}));
  EXPECT_EQ(printed(policyElements(markupToPolicy(QStringLiteral("Line one\nLine two")), {})),
            (QStringList{"Lineone/Linetwo"}))
      << "a line break of the markup breaks the printed line";

  // Upper case or attributes print nothing, while the footer layout still counts them.
  const QString foreign = QStringLiteral("<P>caps</P><p style=\"x\">attr</p><p>kept <b>b</b></p>");
  // Only the third paragraph has the exact tag. Its <b> is not a style the printer of this text
  // knows, so the tag prints as ordinary characters.
  EXPECT_EQ(printed(policyElements(foreign, {})), (QStringList{"kept<b>b</b>"}));
  EXPECT_EQ(footerLayout(foreign).split, 3);
}

TEST(PolicyText, ColumnsSplitByBlocksAndRulesFollowTheirBlock) {
  const QString stored = QStringLiteral("<p>a</p><hr><p>b</p><p>c</p>");
  // Split 1 puts one block on the left. The rule is not counted as a block, so it stays behind
  // "a", and "b" opens the right column.
  auto [left, right] = policyElementColumns(stored, {}, 1);
  EXPECT_EQ(printed(left), (QStringList{"a", ""})) << "the rule goes with the block before it";
  EXPECT_EQ(printed(right), (QStringList{"b", "c"}));
  const std::vector<PolicyItem> items = policyItems(stored, {});
  ASSERT_EQ(items.size(), 4u);
  // Item 1 is the rule; this flag is what marks it as not a block.
  EXPECT_FALSE(items[1].block);
}

}  // namespace
}  // namespace ivrelt::invoice
