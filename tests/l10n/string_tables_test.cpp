// The shipped tables: their shape and the counts they are known by.
#include "l10n/string_tables.h"
#include "l10n/strings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ivrelt {
namespace {

using text_tables::bengaliTable;
using text_tables::englishTable;
using text_tables::rowOrder;

// Copies the view by its length, so the table text needs no terminating null and the result
// outlives the view.
QString text(const std::u16string_view& v) { return QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size())); }

// Collects the distinct names between braces, so order and repeats are lost: "{paid} and {paid};
// {due}" gives paid and due. Braces around a space or a hyphen do not match and are ignored.
QSet<QString> namesIn(const QString& s) {
  // Static, so the pattern is built once although the placeholder test calls this twice for each
  // key.
  static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
  QSet<QString> names;
  for (const auto& m : placeholder.globalMatch(s)) names.insert(m.captured(1));
  return names;
}

// Keys whose Bengali text is still the English one.
std::set<std::string> todoKeys() {
  std::set<std::string> keys;
  QFile f(QStringLiteral(IVRELT_TODO_BN));
  // A file that cannot be opened gives an empty set, and rows waiting for their Bengali text would
  // then be counted as shared texts.
  if (!f.open(QIODevice::ReadOnly)) return keys;
  for (const auto& line : f.readAll().split('\n')) {
    const auto key = line.trimmed();
    // The key must stand alone on its line: a # after it is not cut off and would become part of
    // the key.
    if (!key.isEmpty() && !key.startsWith('#')) keys.insert(key.toStdString());
  }
  return keys;
}

TEST(StringTables, HoldEveryFamilyInTableOrder) {
  // Each pair is a run of consecutive rows, not a family's total, so a family can come back: sf
  // has runs of 228, 200, 1 and 3. The runs add up to the 3919 rows asserted below, so a new row
  // changes both its run and that number.
  const std::vector<std::pair<std::string, int>> families = {
      {"shell", 12},  {"rest", 74},     {"kot", 2},      {"kds", 5},      {"stock", 33},    {"today", 18},
      {"bar", 15},    {"bill", 41},     {"preview", 4},  {"menu", 8},     {"products", 28}, {"register", 7},
      {"date", 11},   {"line", 18},     {"inv", 42},     {"lg", 67},      {"lc", 38},       {"sc", 47},
      {"cart", 1},    {"receipt", 44},  {"ret", 18},     {"discount", 7}, {"pay", 37},      {"done", 16},
      {"held", 9},    {"exchange", 17}, {"addTo", 7},    {"quote", 61},   {"customer", 32}, {"shift", 32},
      {"tender", 11}, {"reg", 32},      {"session", 26}, {"movement", 6}, {"sales", 50},    {"sale", 9},
      {"dues", 18},   {"ledger", 15},   {"age", 5},      {"partner", 9},  {"dueEntry", 5},  {"duePay", 20},
      {"z", 12},      {"scan", 4},      {"sync", 14},    {"drawer", 25},  {"noSale", 5},    {"camera", 6},
      {"meta", 2},    {"dev", 35},      {"off", 8},      {"app", 1},      {"quick", 11},    {"gadget", 32},
      {"start", 10},  {"keys", 10},     {"m", 998},      {"desk", 1076},  {"dlg", 70},      {"sf", 228},
      {"kit", 12},    {"sf", 200},      {"tp", 65},      {"form", 9},     {"bill", 2},      {"scan", 1},
      {"held", 1},    {"line", 1},      {"desk", 4},     {"sf", 1},       {"desk", 8},      {"m", 1},
      {"sf", 3},      {"desk", 31},     {"dues", 2},     {"desk", 74}};
  const auto& keys = englishTable().keys;
  // Asserted rather than expected, because the loop below uses the row order as indexes into the
  // keys.
  ASSERT_EQ(rowOrder().size(), 3919u);
  ASSERT_EQ(keys.size(), 3919u);
  std::vector<std::pair<std::string, int>> seen;
  for (const auto i : rowOrder()) {
    const std::string key(keys[i]);
    // The family ends at the first dot, so gadget.reason.CONTRADICTED belongs to gadget. A key
    // without a dot would be its own family.
    const std::string family = key.substr(0, key.find('.'));
    // A change of family opens a new run at 0, and the next line counts the row that opened it.
    if (seen.empty() || seen.back().first != family) seen.emplace_back(family, 0);
    ++seen.back().second;
  }
  EXPECT_EQ(seen, families);
}

TEST(StringTables, EveryKeyHasBothTextsWithTheSamePlaceholders) {
  const auto& en = englishTable();
  const auto& bn = bengaliTable();
  // Compares addresses: both tables share one key array, which lets a single index pair the
  // English and the Bengali text of a row.
  ASSERT_EQ(bn.keys.data(), en.keys.data());
  ASSERT_EQ(bn.texts.size(), en.keys.size());
  ASSERT_EQ(en.texts.size(), en.keys.size());
  for (std::size_t i = 0; i < en.keys.size(); ++i) {
    const std::string key(en.keys[i]);
    // Trimmed first, so a text of nothing but spaces fails too.
    EXPECT_FALSE(text(en.texts[i]).trimmed().isEmpty()) << key;
    EXPECT_FALSE(text(bn.texts[i]).trimmed().isEmpty()) << key;
    // Sets are compared, so a translation may reorder or repeat placeholders but not drop, add or
    // rename one.
    EXPECT_EQ(namesIn(text(en.texts[i])), namesIn(text(bn.texts[i]))) << key;
    if (i > 0) {
      EXPECT_LT(en.keys[i - 1], en.keys[i]);  // sorted, so no duplicates
    }
    // Compares the address and not the text, since two rows with equal wording would hide a lookup
    // that lands on the wrong row.
    EXPECT_EQ(en.find(en.keys[i]), &en.texts[i]);
  }
}

// A lookup of an absent key returns the key instead of failing, so presence is asked for with
// has().
TEST(StringTables, CodeFamiliesAndReportKeysArePresent) {
  const PosStrings en(QStringLiteral("en"));
  for (const char* key : {"tender.CASH",
                          "tender.CARD",
                          "tender.BKASH",
                          "tender.NAGAD",
                          "tender.ROCKET",
                          "tender.BANK_TRANSFER",
                          "tender.DUE",
                          "tender.DUE.short",
                          "tender.OTHER",
                          "tender.EXCHANGE",
                          "tender.PREVIOUS",
                          "movement.DUE_COLLECTED",
                          "dueEntry.OPENING",
                          "gadget.reason.CONTRADICTED",
                          "lg.kind.PAYMENT_VOIDED",
                          "tp.kind.SETOFF_REVERSED",
                          "desk.settings.role.OWNER.desc",
                          "desk.acct.report.profit-and-loss",
                          "desk.acct.report.trial-balance",
                          "desk.invoice.layout.PLAIN.desc",
                          "sf.vis.HIDDEN.help",
                          "desk.settings.branding.logoHint",
                          "sf.bar.size.roll38x25",
                          "sf.ser.status.RMA"}) {
    EXPECT_TRUE(en.has(key)) << key;
  }
}

TEST(StringTables, CountsOfSharedTextsAndPlaceholders) {
  const auto& en = englishTable();
  const auto& bn = bengaliTable();
  const auto todo = todoKeys();
  int same = 0;
  int bengaliScriptInEnglish = 0;
  for (std::size_t i = 0; i < en.keys.size(); ++i) {
    const QString e = text(en.texts[i]);
    // Rows still waiting for their Bengali text carry the English one: not counted.
    if (e == text(bn.texts[i]) && !todo.count(std::string(en.keys[i]))) ++same;
    // The range ends at U+09F1, just below the taka sign U+09F3, so an English text that only
    // shows a price sign is not counted.
    if (e.contains(QRegularExpression(QStringLiteral("[\\x{0980}-\\x{09f1}]")))) {
      ++bengaliScriptInEnglish;
    }
  }
  // A new row with the same wording in both languages raises this count unless its key is on the
  // waiting list.
  EXPECT_EQ(same, 23);
  // Only the language switch and the Bengali starter policy button.
  EXPECT_EQ(bengaliScriptInEnglish, 2);
  // How many texts carry placeholders is not checked: much of the wording is our own, and the
  // placeholder sets are checked key by key above.
}

}  // namespace
}  // namespace ivrelt
