/*
 * Checks how a key becomes the text on screen: the language's own table is read first, then
 * English, then the key itself is returned, and named arguments fill the braces of a text that was
 * found. Two constant PosStrings, one Bengali and one English, serve the tests of the shipped
 * wording, while small tables built here show the fallback order. The last tests attach scopes to
 * QObject trees and check that an object reads the nearest one, ending at the application object,
 * which must therefore exist before they run.
 */
#include "l10n/strings.h"
#include "l10n/mobile_strings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>

namespace ivrelt {
namespace {

// Both are namespace-scope objects, normally built before main, so constructing them must not
// depend on a running application.
const PosStrings bnStrings(QStringLiteral("bn"));
const PosStrings enStrings(QStringLiteral("en"));

TEST(PosStringsLookup, ReadsTheTableOfItsLanguage) {
  EXPECT_EQ(bnStrings("shell.till"), u"বিক্রি");
  EXPECT_EQ(enStrings("shell.till"), u"Sell");
  // The switch names the other language.
  EXPECT_EQ(bnStrings("shell.language"), u"English");
  EXPECT_EQ(enStrings("shell.language"), u"বাংলা");
  // Any other code reads English.
  EXPECT_EQ(PosStrings(QStringLiteral("fr"))("shell.till"), u"Sell");
  // The code is matched with its case, so BN is as unknown as fr and reads English.
  EXPECT_EQ(PosStrings(QStringLiteral("BN"))("shell.till"), u"Sell");
}

TEST(PosStringsLookup, KeyInNeitherTableComesBackUnchanged) {
  for (const auto& s : {bnStrings, enStrings}) {
    EXPECT_EQ(s("no.such.key"), u"no.such.key");
    // The key comes back before any filling, so {count} stays although a count of 3 was passed.
    EXPECT_EQ(s("no.such.{count}", {{"count", 3}}), u"no.such.{count}");
    EXPECT_EQ(s(u"ক.খ"), u"ক.খ");
    // A key of 200 characters must come back whole, not cut to some fixed length.
    EXPECT_EQ(s(QString(200, u'a')), QString(200, u'a'));
    EXPECT_EQ(s(""), u"");
  }
}

// The same key as a QString, a UTF-16 literal, a Latin-1 view and a byte array must reach the same
// row.
TEST(PosStringsLookup, AcceptsEveryStringKind) {
  EXPECT_EQ(enStrings(QStringLiteral("shell.till")), u"Sell");
  EXPECT_EQ(enStrings(u"shell.till"), u"Sell");
  EXPECT_EQ(enStrings(QLatin1StringView("shell.till")), u"Sell");
  EXPECT_EQ(enStrings(QByteArray("shell.till")), u"Sell");
}

TEST(PosStringsLookup, IsBanglaOnlyForBn) {
  EXPECT_TRUE(bnStrings.isBangla());
  // Only the exact code counts: a region suffix as in bn-BD already makes it another language.
  for (const char* code : {"en", "BN", "bn-BD", ""}) {
    EXPECT_FALSE(PosStrings(QString::fromLatin1(code)).isBangla()) << code;
  }
  // Without a code the strings are Bengali, which is also what an object outside any scope gets.
  EXPECT_TRUE(PosStrings().isBangla());
}

// Tables that miss texts, to show the fallback order.
constexpr std::u16string_view kBengaliTexts[] = {u"বাংলা শুধু", u"দুটোই"};
// Keys pair with the texts at the same index and stand in ascending order, as in the shipped
// tables.
constexpr std::string_view kBengaliKeys[] = {"a.bnOnly", "a.both"};
constexpr std::string_view kEnglishKeys[] = {"a.both", "a.enOnly"};
constexpr std::u16string_view kEnglishTexts[] = {u"Both", u"English only {n}"};
const text_tables::StringTable kBengali{kBengaliKeys, kBengaliTexts};
const text_tables::StringTable kEnglish{kEnglishKeys, kEnglishTexts};

TEST(PosStringsLookup, FallsBackFromBengaliToEnglishToTheKey) {
  const PosStrings b(QStringLiteral("bn"), kBengali, kEnglish);
  const PosStrings e(QStringLiteral("en"), kBengali, kEnglish);
  EXPECT_EQ(b("a.both"), u"দুটোই");
  // The Bengali table misses this key, so the English text is taken, and its {n} is still filled
  // after the fallback.
  EXPECT_EQ(b("a.enOnly", {{"n", 2}}), u"English only 2");
  EXPECT_EQ(b("a.none"), u"a.none");
  EXPECT_EQ(b("a.bnOnly"), u"বাংলা শুধু");
  // English never reads the Bengali table.
  EXPECT_EQ(e("a.bnOnly"), u"a.bnOnly");
  EXPECT_EQ(e("a.both"), u"Both");
  // The code label tests the English table in both languages.
  EXPECT_EQ(b.codeLabel(u"a", u"bnOnly"), u"bnOnly");
  // Only the English table is asked here, so has() is false for a.bnOnly although the lookup above
  // finds its Bengali text.
  EXPECT_TRUE(b.has("a.enOnly"));
  EXPECT_FALSE(b.has("a.bnOnly"));
}

TEST(Placeholders, AreFilledByName) {
  struct Case {
    const char16_t* text;
    StringArgs args;
    const char16_t* expected;
  };
  // A null QVariant counts as not given and leaves the placeholder, while a null QString fills it
  // with nothing. Filling is one pass: with a set to "{b}" and b to "B", "{a}{b}" gives "{b}B",
  // not "BB". A hyphenated name stays even when an argument has that name, and "{{n}}" with 7
  // loses only its inner braces.
  const Case cases[] = {
      {u"{count} days", {{"count", 3}}, u"3 days"},
      {u"{count} days", {}, u"{count} days"},
      {u"{count} days", {{"count", QVariant()}}, u"{count} days"},
      {u"{count} days", {{"count", QString()}}, u" days"},
      {u"{count} days", {{"count", -12}, {"other", "x"}}, u"-12 days"},
      {u"{paid} and {paid}; {due}", {{"paid", "৳5"}, {"due", "৳2"}}, u"৳5 and ৳5; ৳2"},
      {u"{a}{b}", {{"a", "{b}"}, {"b", "B"}}, u"{b}B"},
      {u"{last4} {emailHint} {x_1}", {{"last4", "1234"}, {"emailHint", "e"}, {"x_1", 1}}, u"1234 e 1"},
      {u"{ } {a-b} { {} } {", {{"a-b", "no"}, {"", "no"}}, u"{ } {a-b} { {} } {"},
      {u"{{n}}", {{"n", 7}}, u"{7}"},
      {u"{n", {{"n", 7}}, u"{n"},
      {u"", {{"n", 7}}, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillPlaceholders(QStringView(c.text), c.args), QStringView(c.expected))
        << QString::fromUtf16(c.text).toStdString();
  }
}

TEST(Placeholders, ThroughTheTables) {
  // Called without arguments, the text keeps its placeholder visible.
  EXPECT_EQ(enStrings("today.units"), u"{count} sold");
  EXPECT_EQ(bnStrings("today.units", {{"count", 3}}), u"3টি বিক্রি");
  EXPECT_EQ(bnStrings("age.days", {}), u"{count} দিন");
  EXPECT_EQ(enStrings("ret.split", {{"paid", "৳ 50.00"}, {"due", "৳ 20.00"}}),
            u"Only ৳ 50.00 was paid on this sale. Give back ৳ 50.00; the other ৳ 20.00 comes off "
            u"the customer's due.");
  // The value for paid looks like a placeholder itself. It goes in as plain text in both places,
  // while the text's own {due} becomes D.
  EXPECT_EQ(enStrings("ret.split", {{"paid", "{due}"}, {"due", "D"}}),
            u"Only {due} was paid on this sale. Give back {due}; the other D comes off the "
            u"customer's due.");
}

// A count of exactly one takes the row's singular form, however the caller passed the count.
TEST(Placeholders, ACountOfOneTakesTheSingularForm) {
  struct Case {
    const char* name;
    const char* key;
    StringArgs args;
    const char16_t* want;
  };
  // The count is compared by value, so 1, "1" and a qlonglong 1 all take the singular, while 0, 2
  // and "11" do not; "11" would expose a match on the first digit alone. A missing count keeps the
  // usual form with its placeholder.
  const Case cases[] = {
      {"one as a number", "sales.sumReceipts", {{"count", 1}}, u"1 receipt"},
      {"one as text", "sales.sumReceipts", {{"count", "1"}}, u"1 receipt"},
      {"one as a long", "z.summary", {{"count", qlonglong(1)}}, u"1 sale"},
      {"two", "sales.sumReceipts", {{"count", 2}}, u"2 receipts"},
      {"none", "z.summary", {{"count", 0}}, u"0 sales"},
      {"eleven", "z.summary", {{"count", "11"}}, u"11 sales"},
      {"a sentence", "sync.synced", {{"count", 1}}, u"1 offline sale synced."},
      {"a row without a singular form", "today.units", {{"count", 1}}, u"1 sold"},
      {"no count given", "sales.sumReceipts", {}, u"{count} receipts"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since several rows share a key.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enStrings(c.key, c.args), QString::fromUtf16(c.want));
  }
  EXPECT_EQ(bnStrings("sales.sumReceipts", {{"count", 1}}), u"1টি রসিদ");
}

// A label is looked up under the family, a dot and the code. A code without a row is shown as it
// is, so an unfamiliar one stays readable, unless the caller passes another fallback.
TEST(CodeLabels, ShowTheTextOrTheRawCode) {
  EXPECT_EQ(bnStrings.tender(u"CASH"), u"নগদ");
  EXPECT_EQ(enStrings.tender(u"CASH"), u"Cash");
  EXPECT_EQ(bnStrings.tender(u"DUE"), u"বাকি");
  EXPECT_EQ(enStrings.tender(u"DUE"), u"Due (baki)");
  EXPECT_EQ(bnStrings.tender(u"CARD"), u"Card");
  EXPECT_EQ(enStrings.tender(u"CARD"), u"Card");
  EXPECT_EQ(bnStrings.tender(u"CRYPTO"), u"CRYPTO");
  EXPECT_EQ(enStrings.tender(u""), u"");

  EXPECT_EQ(bnStrings.codeLabel(u"movement", u"PAY_IN"), u"ক্যাশ ঢোকানো");
  EXPECT_EQ(enStrings.codeLabel(u"dueEntry", u"SETOFF"), u"Set off");
  EXPECT_EQ(enStrings.codeLabel(u"desk.transactions.status", u"NEW_STATE"), u"NEW_STATE");
  EXPECT_EQ(enStrings.codeLabel(u"desk.shipments.source", u"webhook"), enStrings("desk.shipments.source.webhook"));
  // A gadget reason without a key shows nothing.
  EXPECT_EQ(enStrings.codeLabel(u"gadget.reason", u"SOMETHING_NEW", QString()), QString());
  // The empty fallback applies only when the key is absent; a known reason still shows its text.
  EXPECT_EQ(enStrings.codeLabel(u"gadget.reason", u"NOT_FOUND", QString()), enStrings("gadget.reason.NOT_FOUND"));

  // Ledger kinds: the table only in Bengali, else the server's label.
  EXPECT_EQ(bnStrings.ledgerKind(u"SALE", QStringLiteral("Sale")), bnStrings("lg.kind.SALE"));
  // Makes sure the value expected above is a real text and not the key echoed by a failed lookup.
  EXPECT_NE(bnStrings("lg.kind.SALE"), u"lg.kind.SALE");
  // The "(server)" mark proves that the passed label was used and not a table text.
  EXPECT_EQ(enStrings.ledgerKind(u"SALE", QStringLiteral("Sale (server)")), u"Sale (server)");
  EXPECT_EQ(bnStrings.ledgerKind(u"NEW_KIND", QStringLiteral("New kind")), u"New kind");
}

TEST(PosStringsScopeTest, ObjectsReadTheNearestScopeAndBengaliWithoutOne) {
  QObject orphan;
  EXPECT_EQ(PosStringsScope::find(&orphan), nullptr);
  // This holds only while the application object carries no scope, because lookup ends there. The
  // application test below therefore owns its scope and removes it when it finishes.
  EXPECT_TRUE(t(&orphan).isBangla());
  EXPECT_TRUE(PosStringsScope::of(nullptr).isBangla());

  QObject root;
  auto* scope = new PosStringsScope(&root, enStrings);
  auto* child = new QObject(&root);
  auto* grandChild = new QObject(child);
  // The search climbs from grandChild through child to root, where the scope hangs as a child of
  // root.
  EXPECT_EQ(PosStringsScope::find(grandChild), scope);
  EXPECT_EQ(t(grandChild)("shell.till"), u"Sell");
  EXPECT_EQ(l10n(grandChild).strings().locale(), u"en");
  EXPECT_TRUE(t(&orphan).isBangla());
}

TEST(PosStringsScopeTest, NotifiesOnlyWhenTheLanguageChanges) {
  QObject root;
  // Built without strings, the scope starts in Bengali, which is why setting bn first changes
  // nothing.
  PosStringsScope scope(&root);
  QStringList seen;
  QObject::connect(&scope, &PosStringsScope::languageChanged, [&](const PosStrings& s) { seen << s.locale(); });
  scope.setStrings(PosStrings(QStringLiteral("bn")));  // a theme change: same language
  EXPECT_TRUE(seen.isEmpty());
  scope.setStrings(enStrings);
  EXPECT_EQ(seen, QStringList{QStringLiteral("en")});
  EXPECT_EQ(scope.strings()("shell.language"), u"বাংলা");
  // A different object with the same language code: the language is what is compared, so the list
  // stays at one entry.
  scope.setStrings(PosStrings(QStringLiteral("en")));
  EXPECT_EQ(seen.size(), 1);
  scope.setStrings(bnStrings);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("en"), QStringLiteral("bn")}));
}

TEST(PosStringsScopeTest, AScopeOnTheApplicationReachesTopLevelWindows) {
  // Held by a unique_ptr because the application outlives this test; a scope left on it would turn
  // other tests' parentless objects English.
  auto scope = std::make_unique<PosStringsScope>(QCoreApplication::instance(), enStrings);
  QObject window;
  auto* child = new QObject(&window);
  EXPECT_EQ(t(child)("shell.till"), u"Sell");
  // A nearer scope wins.
  new PosStringsScope(&window, bnStrings);
  // The same child is read again and now finds the window's scope, so a scope added later takes
  // effect at the next lookup.
  EXPECT_EQ(t(child)("shell.till"), u"বিক্রি");
}

}  // namespace
}  // namespace ivrelt
