// Grouping the till's products, their stock, price and buy price texts, and the offline code
// lookup and text search, over the plain list and over the index the till builds once.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "features/sell/model/offline_search.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// A brace list of two C strings would make a QStringList from an iterator pair.
QStringList strings(const std::vector<const char*>& list) {
  QStringList out;
  // Read as UTF-8, so that the Bengali ids and texts in the tables survive.
  for (const char* s : list) out.append(QString::fromUtf8(s));
  return out;
}

// One catalogue item in short form. The tables use designated initialisers, which C++ wants in the
// order of declaration, so a new field must go where the existing rows still name theirs in order.
struct ItemSpec {
  const char* variant;
  const char* product;
  const char* name = "Item";
  const char* sku = "";
  const char* price = "0";
  bool tracked = false;
  // Empty means that no figure was sent, which is not the same as 0: stockOf tells not here from
  // out by it.
  std::optional<int> stock = std::nullopt;
  const char* label = nullptr;
  // Null leaves the barcode unset, while an empty text sets an empty one. The lookups are tested
  // with both.
  const char* barcode = nullptr;
  const char* cost = nullptr;
};

// Sets an optional field only when the row gives it, so a missing label, barcode, cost or stock
// stays missing and does not become an empty text or 0.
api::CounterItemDto item(const ItemSpec& s) {
  api::CounterItemDto i;
  i.variantId = QString::fromUtf8(s.variant);
  i.productId = QString::fromUtf8(s.product);
  i.name = QString::fromUtf8(s.name);
  i.sku = QString::fromUtf8(s.sku);
  i.price = QString::fromUtf8(s.price);
  i.currency = QStringLiteral("BDT");
  i.tracked = s.tracked;
  // Set whether or not the item is tracked, so a table can hold an untracked item with a figure
  // that has to be ignored.
  if (s.stock) i.stockHere = api::JsonNumber(*s.stock);
  if (s.label) i.label = QString::fromUtf8(s.label);
  if (s.barcode) i.barcode = QString::fromUtf8(s.barcode);
  if (s.cost) i.costPrice = QString::fromUtf8(s.cost);
  return i;
}

QList<api::CounterItemDto> items(std::initializer_list<ItemSpec> specs) {
  QList<api::CounterItemDto> out;
  for (const ItemSpec& s : specs) out.append(item(s));
  return out;
}

// Reduces items to their ids, which keeps order and duplicates visible and failures short.
QStringList variantIds(const QList<api::CounterItemDto>& list) {
  QStringList out;
  for (const auto& i : list) out.append(i.variantId);
  return out;
}

// The five items a1, b1, a2, c1, b2 become A, B, C in the order each product is first met, and a
// later variant joins its group without moving it.
TEST(GroupByProductTest, GroupsByFirstOccurrenceAndKeepsVariantOrder) {
  const auto groups = groupByProduct(items({{.variant = "a1", .product = "A"},
                                            {.variant = "b1", .product = "B"},
                                            {.variant = "a2", .product = "A"},
                                            {.variant = "c1", .product = "C"},
                                            {.variant = "b2", .product = "B"}}));
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].productId, "A");
  EXPECT_EQ(variantIds(groups[0].variants), QStringList({"a1", "a2"}));
  EXPECT_EQ(groups[1].productId, "B");
  EXPECT_EQ(variantIds(groups[1].variants), QStringList({"b1", "b2"}));
  EXPECT_EQ(variantIds(groups[2].variants), QStringList({"c1"}));
  EXPECT_EQ(groups[0].first().variantId, "a1");
  // No items give no groups, not one empty group.
  EXPECT_TRUE(groupByProduct({}).isEmpty());
}

TEST(StockOfTest, Table) {
  struct Case {
    const char* name;
    QList<api::CounterItemDto> variants;
    StockSummary want;
  };
  // A negative figure adds nothing, so -2 and 3 give 3 and not 1. Out needs every variant tracked,
  // none above 0 and at least one figure. With no figure at all the product is not here instead,
  // and the two are not set together.
  const Case cases[] = {
      {"nothing tracked shows nothing", items({{.variant = "v", .product = "p", .stock = 5}}), {}},
      {"negative counts as 0 in the sum",
       items({{.variant = "v1", .product = "p", .tracked = true, .stock = -2},
              {.variant = "v2", .product = "p", .tracked = true, .stock = 3}}),
       {.count = 3, .notHere = false, .out = false, .tracked = true}},
      {"all tracked at or below 0 is out",
       items({{.variant = "v1", .product = "p", .tracked = true, .stock = 0},
              {.variant = "v2", .product = "p", .tracked = true, .stock = -1}}),
       {.count = 0, .notHere = false, .out = true, .tracked = true}},
      {"an untracked variant keeps the product in",
       items({{.variant = "v1", .product = "p", .tracked = true, .stock = 0},
              {.variant = "v2", .product = "p", .tracked = false}}),
       {.count = 0, .notHere = false, .out = false, .tracked = true}},
      {"no stock figure anywhere is not here, not out",
       items({{.variant = "v1", .product = "p", .tracked = true}, {.variant = "v2", .product = "p", .tracked = true}}),
       {.count = 0, .notHere = true, .out = false, .tracked = true}},
      {"one figure missing counts as 0",
       items({{.variant = "v1", .product = "p", .tracked = true},
              {.variant = "v2", .product = "p", .tracked = true, .stock = 0}}),
       {.count = 0, .notHere = false, .out = true, .tracked = true}},
      {"a missing figure beside stock is not out",
       items({{.variant = "v1", .product = "p", .tracked = true},
              {.variant = "v2", .product = "p", .tracked = true, .stock = 4}}),
       {.count = 4, .notHere = false, .out = false, .tracked = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole summary, so a case that expects the default also checks that no flag was
    // set: the untracked item's 5 must not show up as a count.
    EXPECT_EQ(stockOf(ProductGroup{QStringLiteral("p"), c.variants}), c.want);
  }
}

TEST(StockOfTest, WholePartOfAFractionalFigure) {
  // The stock in ItemSpec is a whole number, so the fraction is set by hand.
  auto v = item({.variant = "v", .product = "p", .tracked = true});
  v.stockHere = api::JsonNumber(2.7);
  // 2.7 gives 2: the figure is cut and not rounded to 3, so the till does not show a piece that is
  // not whole.
  EXPECT_EQ(stockOf(ProductGroup{QStringLiteral("p"), {v}}).count, 2);
}

TEST(PriceTextTest, FromOnlyWhenPricesDiffer) {
  const PosStrings en(QStringLiteral("en"));
  const PosStrings bn(QStringLiteral("bn"));
  struct Case {
    const char* name;
    QList<api::CounterItemDto> variants;
    QString en;
    QString bn;
  };
  // Prices are compared as numbers, so 120 and 120.00 are one price and get no "from". A price
  // that cannot be read counts as 0 and so becomes the lowest. Grouping takes the last three
  // digits and then pairs: 125000 is written 1,25,000.00. The Bengali text changes the word and
  // keeps the digits.
  const Case cases[] = {
      {"one price",
       items({{.variant = "v1", .product = "p", .price = "120"}, {.variant = "v2", .product = "p", .price = "120.00"}}),
       "৳120.00", "৳120.00"},
      {"a cheaper variant",
       items({{.variant = "v1", .product = "p", .price = "150"}, {.variant = "v2", .product = "p", .price = "99.5"}}),
       "from ৳99.50", "থেকে ৳99.50"},
      {"unreadable counts as 0",
       items({{.variant = "v1", .product = "p", .price = "12"}, {.variant = "v2", .product = "p", .price = "abc"}}),
       "from ৳0.00", "থেকে ৳0.00"},
      {"Indian grouping", items({{.variant = "v1", .product = "p", .price = "125000"}}), "৳1,25,000.00",
       "৳1,25,000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProductGroup g{QStringLiteral("p"), c.variants};
    EXPECT_EQ(priceText(g, u"BDT", en), c.en);
    EXPECT_EQ(priceText(g, u"BDT", bn), c.bn);
  }
}

TEST(CostTextTest, Table) {
  struct Case {
    const char* name;
    QList<api::CounterItemDto> variants;
    QString want;
  };
  // A missing buy price is left out, while one that cannot be read counts as 0. So 12.5 beside
  // nothing is the single price 12.50, but 12.5 beside "n/a" is a range from 0.00. Blanks around a
  // price do not matter: " 12.50 " equals 12.5.
  const Case cases[] = {
      {"no buy price anywhere", items({{.variant = "v1", .product = "p"}, {.variant = "v2", .product = "p"}}), "—"},
      {"one price", items({{.variant = "v1", .product = "p", .cost = "12.5"}, {.variant = "v2", .product = "p"}}),
       "৳12.50"},
      {"equal prices",
       items({{.variant = "v1", .product = "p", .cost = "12.5"}, {.variant = "v2", .product = "p", .cost = " 12.50 "}}),
       "৳12.50"},
      {"unreadable counts as 0",
       items({{.variant = "v1", .product = "p", .cost = "12.5"}, {.variant = "v2", .product = "p", .cost = "n/a"}}),
       "৳0.00 – ৳12.50"},
      {"range",
       items({{.variant = "v1", .product = "p", .cost = "300"}, {.variant = "v2", .product = "p", .cost = "1200"}}),
       "৳300.00 – ৳1,200.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(costText(c.variants, u"BDT"), c.want);
  }
  // The dash in the first row stands for this: without any buy price there is no range, rather
  // than one from 0 to 0.
  EXPECT_FALSE(costRange(items({{.variant = "v1", .product = "p"}})).has_value());
}

// The lookups run over the plain list and over the index; both must give the same answers.
class OfflineLookupTest : public ::testing::Test {
 protected:
  // Looks the code up three ways, over the list, the index and the store, and compares whole
  // items, so two variants with the same code cannot pass for each other. The result comes back as
  // a list of none or one to suit variantIds.
  static QList<api::CounterItemDto> find(const QList<api::CounterItemDto>& list, const QString& code) {
    const auto plain = findOffline(list, code);
    const CatalogueStore store(list);
    const OfflineIndex index(store);
    const auto indexed = findOffline(index, code);
    EXPECT_EQ(plain, indexed) << "plain and indexed lookups differ for " << code.toStdString();
    EXPECT_EQ(plain, findOffline(store, code)) << "plain and stored lookups differ for " << code.toStdString();
    return plain ? QList<api::CounterItemDto>{*plain} : QList<api::CounterItemDto>{};
  }
  // Runs the same query and limit over the list and over a new index. Only the ids are compared,
  // in order, and the plain answer is returned for the table to check.
  static QStringList search(const QList<api::CounterItemDto>& list, const QString& query,
                            int limit = kOfflineSearchLimit) {
    const QStringList plain = variantIds(searchOffline(list, query, limit));
    // The braces matter: with round brackets this line would declare a function taking a
    // CatalogueStore. The store is a temporary, so the index has to keep the items alive by
    // itself.
    const OfflineIndex index{CatalogueStore(list)};
    EXPECT_EQ(plain, variantIds(searchOffline(index, query, limit)))
        << "plain and indexed searches differ for " << query.toStdString();
    return plain;
  }
};

TEST_F(OfflineLookupTest, FindOfflineTable) {
  // The text 123 is the first item's SKU and the second's barcode, and the fourth item's barcode
  // AbC9 mixes its case, so the order of the two lookups and the case rule of each can be told
  // apart.
  const auto list = items({
      {.variant = "sku123", .product = "p1", .sku = "123"},
      {.variant = "bc123", .product = "p2", .sku = "X-1", .barcode = "123"},
      {.variant = "cable", .product = "p3", .sku = "CBL-USB", .barcode = "8901234567890"},
      {.variant = "upper", .product = "p4", .sku = "ABC", .barcode = "AbC9"},
      {.variant = "bengali", .product = "p5", .name = "চাল", .sku = "চাল-৫", .barcode = "৫৫৫"},
  });
  struct Case {
    const char* name;
    QString code;
    std::vector<const char*> want;
  };
  // The code is trimmed, then compared with the barcodes of all items before any SKU: 123 finds
  // bc123 although sku123 is stored earlier. Barcodes must match in case, so abc9 finds nothing,
  // while SKUs match in any case. A code of blanks only finds nothing.
  const Case cases[] = {
      {"blanks around the digits", QStringLiteral("  123 "), {"bc123"}},
      {"barcode beats an earlier SKU", QStringLiteral("123"), {"bc123"}},
      {"SKU in any case", QStringLiteral("cbl-usb"), {"cable"}},
      {"barcode is case-sensitive, SKU is not", QStringLiteral("abc9"), {}},
      {"barcode in its own case", QStringLiteral("AbC9"), {"upper"}},
      {"SKU lower-cased", QStringLiteral("abc"), {"upper"}},
      {"empty", QStringLiteral("   "), {}},
      {"unknown", QStringLiteral("999"), {}},
      {"a barcode prefix is no match", QStringLiteral("890123"), {}},
      {"Bengali barcode as stored", QStringLiteral("৫৫৫"), {"bengali"}},
      {"Bengali SKU", QStringLiteral("চাল-৫"), {"bengali"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(variantIds(find(list, c.code)), strings(c.want));
  }
}

// Codes that trip an index up: shared 8-byte heads, blanks inside, case outside ASCII, a barcode
// that is another item's SKU, empty texts, the separator itself.
TEST_F(OfflineLookupTest, AwkwardCodesFindWhatTheScanFinds) {
  // The first two SKUs share ABCDEFGH and differ only after it, and the third is one character
  // shorter than that head. The first two barcodes have 13 and 14 digits, one being the start of
  // the other. The items cross and skuis share 555, as SKU of one and barcode of the other.
  auto list = items({
      {.variant = "head1", .product = "p", .sku = "ABCDEFGH-1", .barcode = "1234567890123"},
      {.variant = "head2", .product = "p", .sku = "ABCDEFGH-2", .barcode = "12345678901234"},
      {.variant = "short", .product = "p", .sku = "ABCDEFG"},
      {.variant = "inner", .product = "p", .sku = "A B", .barcode = "4 4"},
      {.variant = "greek", .product = "p", .sku = "ΣΟΦ-Ä", .barcode = "ΣΟΦ"},
      {.variant = "cross", .product = "p", .sku = "555", .barcode = "777"},
      {.variant = "skuis", .product = "p", .sku = "777x", .barcode = "555"},
      {.variant = "emptybc", .product = "p", .sku = "E1", .barcode = ""},
      {.variant = "nul", .product = "p"},
      {.variant = "padded", .product = "p", .sku = " PAD "},
  });
  // Four characters: n, a zero, u and l. The specs are read as C strings, which would end at the
  // zero, so this SKU has to be put in afterwards.
  const QString nul = QStringLiteral("n") + QChar(u'\0') + QStringLiteral("ul");
  // Row 8 is the item named nul, counted from 0, so a row added above it moves this index. It is
  // stored in upper case, so that finding it needs the case rule as well as the zero.
  list[8].sku = nul.toUpper();
  struct Case {
    const char* name;
    QString code;
    std::vector<const char*> want;
  };
  // Only a whole code matches: abcdefgh equals the shared head of two SKUs and finds neither.
  // Trimming applies to the code typed and not to the stored text, so pad does not find " PAD ".
  // The code 555 goes to skuis by barcode, though cross with that SKU is stored before it.
  const Case cases[] = {
      {"SKU longer than the head", QStringLiteral("abcdefgh-2"), {"head2"}},
      {"SKU that is the head's prefix", QStringLiteral("abcdefg"), {"short"}},
      {"SKU one past the head", QStringLiteral("abcdefgh"), {}},
      {"barcode prefix of another", QStringLiteral("1234567890123"), {"head1"}},
      {"barcode one digit longer", QStringLiteral("12345678901234"), {"head2"}},
      {"blank inside a SKU", QStringLiteral("a b"), {"inner"}},
      {"blank inside a barcode", QStringLiteral("4 4"), {"inner"}},
      {"non-ASCII SKU in another case", QStringLiteral("σοφ-ä"), {"greek"}},
      {"non-ASCII barcode is case-sensitive", QStringLiteral("σοφ"), {}},
      {"a barcode before another's SKU", QStringLiteral("555"), {"skuis"}},
      {"a barcode that is no SKU", QStringLiteral("777"), {"cross"}},
      {"an empty barcode matches nothing", QStringLiteral("e1"), {"emptybc"}},
      {"a stored SKU with blanks is not trimmed", QStringLiteral("pad"), {}},
      {"the separator inside a SKU", nul, {"nul"}},
      {"tab and newline around", QStringLiteral("\t555\n"), {"skuis"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(variantIds(find(list, c.code)), strings(c.want));
  }
}

TEST_F(OfflineLookupTest, FindOfflineTakesTheFirstOfEqualCodes) {
  // The SKUs dup and DUP are equal once case is ignored, so the stored order decides, as it does
  // for the two equal barcodes. An index must keep that order among equal keys.
  const auto list = items({{.variant = "s1", .product = "p", .sku = "dup"},
                           {.variant = "b1", .product = "p", .barcode = "7"},
                           {.variant = "b2", .product = "p", .barcode = "7"},
                           {.variant = "s2", .product = "p", .sku = "DUP"}});
  EXPECT_EQ(variantIds(find(list, "7")), QStringList({"b1"}));
  EXPECT_EQ(variantIds(find(list, "Dup")), QStringList({"s1"}));
}

TEST_F(OfflineLookupTest, SearchOfflineTable) {
  // The barcodes ab12 and AB12 differ only in case. The name Cable and the SKU xAByz hold the same
  // two letters in the middle, and the Bengali word for rice is in one item's name and another's
  // SKU.
  const auto list = items({
      {.variant = "lower-bc", .product = "p1", .name = "Widget", .sku = "W1", .barcode = "ab12"},
      {.variant = "upper-bc", .product = "p2", .name = "Gadget", .sku = "G1", .barcode = "AB12"},
      {.variant = "cable", .product = "p3", .name = "Cable", .sku = "CB-2", .barcode = "9900"},
      {.variant = "shirt-m", .product = "p4", .name = "Shirt", .sku = "SH", .label = "Medium Blue"},
      {.variant = "rice", .product = "p5", .name = "মিনিকেট চাল ৫ কেজি", .sku = "RICE-5"},
      {.variant = "rice-en", .product = "p6", .name = "Miniket Rice", .sku = "চাল-১০"},
      {.variant = "sku-ab", .product = "p7", .name = "Other", .sku = "xAByz"},
  });
  struct Case {
    const char* name;
    QString query;
    std::vector<const char*> want;
  };
  // The query is trimmed and lower-cased. Names, SKUs and labels match anywhere in any case, but a
  // barcode only from its start and as stored, so AB finds ab12 and not AB12. Each field is
  // searched by itself: shirtsh would need the name Shirt run together with the SKU SH. Bengali
  // and ASCII digits are not taken for each other.
  const Case cases[] = {
      {"barcode prefix as stored, name and SKU containing", QStringLiteral("AB"), {"lower-bc", "cable", "sku-ab"}},
      {"lower-case query alike", QStringLiteral("ab"), {"lower-bc", "cable", "sku-ab"}},
      {"name in any case", QStringLiteral("cAbLe"), {"cable"}},
      {"barcode only from its start", QStringLiteral("900"), {}},
      {"barcode prefix", QStringLiteral(" 99 "), {"cable"}},
      {"label", QStringLiteral("blue"), {"shirt-m"}},
      {"Bengali name part", QStringLiteral("চাল"), {"rice", "rice-en"}},
      {"Bengali digits as typed", QStringLiteral("৫ কেজি"), {"rice"}},
      {"ASCII digits do not find Bengali ones", QStringLiteral("5 কেজি"), {}},
      {"no match", QStringLiteral("zzz"), {}},
      {"text spanning two fields is no match", QStringLiteral("shirtsh"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search(list, c.query), strings(c.want));
  }
}

TEST_F(OfflineLookupTest, SearchOfflineLimitAndEmptyQuery) {
  QList<api::CounterItemDto> list;
  for (int i = 0; i < 100; ++i) {
    list.append(item({.variant = "", .product = "p", .name = "Item", .sku = "S"}));
    // The ids are the positions in the list, so the expected results below can be read as
    // positions.
    list.back().variantId = QString::number(i);
    list.back().sku = QStringLiteral("S%1").arg(i);
  }
  const QStringList empty = search(list, QStringLiteral("  "));
  // A query of blanks lists the catalogue from its start up to the default limit, here 0 to 39 of
  // 100.
  ASSERT_EQ(empty.size(), 40);
  EXPECT_EQ(empty.front(), "0");
  EXPECT_EQ(empty.back(), "39");
  EXPECT_EQ(search(list, QStringLiteral("item"), 5), QStringList({"0", "1", "2", "3", "4"}));
  EXPECT_EQ(search(list, QStringLiteral("s9")).size(), 11);  // s9 and s90..s99
  // A limit of 0 means no results, not no limit.
  EXPECT_TRUE(search(list, QStringLiteral("item"), 0).isEmpty());
  // A list shorter than the limit comes back whole.
  EXPECT_EQ(search(list.mid(0, 3), QString()).size(), 3);
}

// Barcode matches and text matches interleave in stored order under the limit.
TEST_F(OfflineLookupTest, SearchOfflineMergesBarcodeAndTextMatchesInOrder) {
  // Text and barcode matches alternate on purpose, so an index that keeps them in separate tables
  // has to merge its hits back into stored order.
  const auto list = items({
      {.variant = "t0", .product = "p", .name = "x12 text"},
      {.variant = "b1", .product = "p", .name = "a", .barcode = "12345"},
      {.variant = "t2", .product = "p", .name = "a", .sku = "sku-12"},
      {.variant = "b3", .product = "p", .name = "a", .barcode = "120"},
      {.variant = "both", .product = "p", .name = "12 both", .barcode = "12"},
      {.variant = "n5", .product = "p", .name = "nothing", .barcode = "312"},
  });
  // The item both matches by name and by barcode and still appears once. The barcode 312 holds 12
  // but does not start with it, so n5 is left out.
  EXPECT_EQ(search(list, QStringLiteral("12")), QStringList({"t0", "b1", "t2", "b3", "both"}));
  // The limit applies after the merge. Taking barcode hits first would give b1, b3 and both
  // instead.
  EXPECT_EQ(search(list, QStringLiteral("12"), 3), QStringList({"t0", "b1", "t2"}));
}

// A generated catalogue with many near matches: the index answers as the plain scan does.
TEST_F(OfflineLookupTest, IndexAgreesWithThePlainScanOnAGeneratedCatalogue) {
  // A fixed seed, so that a failing query meets the same catalogue when the test is run again.
  std::mt19937 random(7);
  // Few words, some differing only in case and some contained in others (ab in cable), so that
  // many items match one query and equal codes are common.
  const QStringList words = {"cable", "চাল", "ডাল", "USB", "shirt", "Shirt", "তেল", "ab", "AB", "12", "৫"};
  QList<api::CounterItemDto> list;
  for (int i = 0; i < 3000; ++i) {
    api::CounterItemDto it = item({.variant = "", .product = "p"});
    it.variantId = QString::number(i);
    it.name = words[int(random() % words.size())] + u' ' + words[int(random() % words.size())];
    it.sku = words[int(random() % words.size())] + QString::number(random() % 50);
    // About a third of the items have no barcode and about half have no label, so the missing
    // fields are met in great number. Barcodes start with a word, which lets the prefix and case
    // rules apply to letters too.
    if (random() % 3 != 0) it.barcode = words[int(random() % words.size())] + QString::number(random() % 1000);
    if (random() % 2 == 0) it.label = words[int(random() % words.size())];
    list.append(it);
  }
  // Built once for all queries, as the till does, where the fixture's helpers build one for each
  // call.
  const OfflineIndex index{CatalogueStore(list)};
  // Among these are a query with a trailing blank, one that spans two words of a name, and x,
  // which is in none of the words and must find nothing.
  for (const QString& q :
       QStringList{"a", "ab", "AB", "1", "12", "চা", "৫", "shirt s", "usb1", "cable ", "x", "তেল ডা"}) {
    // The limit 1 checks the very first match, 40 a cut in the middle, and 5000 is above the 3000
    // items, so no match is cut off.
    for (const int limit : {1, 40, 5000}) {
      SCOPED_TRACE((q + u'/' + QString::number(limit)).toStdString());
      EXPECT_EQ(variantIds(searchOffline(index, q, limit)), variantIds(searchOffline(list, q, limit)));
    }
    // The same texts as exact codes, where usb1 may equal a whole SKU while a part of a word finds
    // nothing.
    EXPECT_EQ(findOffline(index, q), findOffline(list, q));
  }
}

TEST(OfflineIndexTest, KnowsTheStoreItWasBuiltOver) {
  // Two questions are told apart: isOf asks whether the index holds this very store, indexes only
  // whether its tables fit the store's texts. A copy passes both, and a store after a sale passes
  // only the second.
  const auto list = items({{.variant = "a", .product = "p", .stock = 4}, {.variant = "b", .product = "p"}});
  const CatalogueStore store(list);
  const OfflineIndex index(store);
  const CatalogueStore copy = store;
  EXPECT_TRUE(index.isOf(copy));
  EXPECT_TRUE(index.indexes(copy));
  // Equal items read again are another store: built again, never taken for this one.
  EXPECT_FALSE(index.isOf(CatalogueStore(list)));
  EXPECT_FALSE(index.indexes(CatalogueStore(list)));
  // A stock change keeps the texts: the tables still hold.
  const CatalogueStore sold = store.withSold({{QStringLiteral("a"), 1}});
  EXPECT_FALSE(index.isOf(sold));
  EXPECT_TRUE(index.indexes(sold));
  EXPECT_FALSE(index.indexes(CatalogueStore(list.mid(0, 1))));
  // An index made from nothing can be read and searched, so the till needs no special case before
  // the first one is built.
  EXPECT_TRUE(OfflineIndex().items().isEmpty());
  EXPECT_TRUE(searchOffline(OfflineIndex(), QStringLiteral("a")).isEmpty());
}

// A favourite or a quotation line is found by its variant id through the index: the item as the
// catalogue has it now when the index is that very list's, the index's own while the next
// catalogue's index is still being built, none for an id nowhere.
TEST(OfflineIndexTest, CurrentItemByVariantId) {
  // The id a occurs twice, so the first stored must win, and one item has an empty id, which sorts
  // before the others. Stored order is not sorted order here, as b comes before a.
  const CatalogueStore list(items({{.variant = "b", .product = "p", .name = "Second"},
                                   {.variant = "a", .product = "p", .name = "First", .stock = 5},
                                   {.variant = "a", .product = "q", .name = "Same id later"},
                                   {.variant = "", .product = "q", .name = "No id"}}));
  const OfflineIndex index(list);
  // A sale lowered the stock: the index carried over to the new store.
  const CatalogueStore sold = list.withSold({{QStringLiteral("a"), 2}});
  ASSERT_TRUE(index.indexes(sold));
  // Takes the items of the new store over the tables already built. That holds only while the
  // texts are the same, which is why the line above asserts it.
  const OfflineIndex carried = index.withItems(sold);
  // A refetch whose index is not built yet.
  const CatalogueStore refetched(items({{.variant = "a", .product = "p", .name = "Renamed"}}));

  // A null index stands for the empty one and a null catalogue for having none. The pointers refer
  // to the locals above, which outlive the table.
  struct Case {
    const char* name;
    const OfflineIndex* index;
    const CatalogueStore* catalogue;
    const char* variant;
    std::optional<QString> want;  // the item's name
    std::optional<int> stock = std::nullopt;
  };
  // Selling 2 of 5 leaves the 3 expected after the sale. With the refetched list the answer is
  // still First and not Renamed, because the index was not built over that list and answers from
  // its own items. Without a catalogue it does the same.
  const std::vector<Case> cases = {
      {"the catalogue it was built over", &index, &list, "a", QStringLiteral("First")},
      {"the first of two with one id", &index, &list, "a", QStringLiteral("First")},
      {"an id at the sorted table's start", &index, &list, "", QStringLiteral("No id")},
      {"carried over a sale: the new stock", &carried, &sold, "a", QStringLiteral("First"), 3},
      {"a catalogue not yet indexed: the index's own", &index, &refetched, "a", QStringLiteral("First")},
      {"no catalogue", &index, nullptr, "b", QStringLiteral("Second")},
      {"an id nowhere", &index, &list, "zz", std::nullopt},
      {"an id only in the newer catalogue", &index, &refetched, "c", std::nullopt},
      {"the empty index", nullptr, &list, "a", std::nullopt},
  };
  const OfflineIndex empty;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OfflineIndex& in = c.index ? *c.index : empty;
    const std::optional<api::CounterItemDto> got = in.current(QString::fromUtf8(c.variant), c.catalogue);
    // Stops the test when only one side has an item, so past the check for none both values can be
    // read.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->name, *c.want);
    // The stock is compared only where a row gives one. Elsewhere the name alone tells which item
    // was found.
    if (c.stock) {
      EXPECT_EQ(got->stockHere, api::JsonNumber(*c.stock));
    }
  }
}

}  // namespace
}  // namespace ivrelt
