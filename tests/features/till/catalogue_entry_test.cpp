/*
 * Checks that a till's catalogue, read straight into a CatalogueStore, gives what reading the
 * whole JSON tree into items gives, and is written back in the same text. The plain tests run each
 * input through both ways: entryReadWhole and entryWrittenWhole supply the expected result,
 * decodeCatalogue and itemsText the tested one. Others compare text addresses to show that equal
 * texts share storage, also across a stock change. The fixture tests drive a real TillWorld
 * against a fake service: they put an entry in the database, clear the catalogue held in state,
 * refresh, then look at both state and database.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/api/json.h"
#include "core/async/async.h"
#include "features/till/model/catalogue_entry.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

using Items = QList<api::CounterItemDto>;

// How entries were read before they were read element by element: the whole tree, then one
// item per element; nothing when any of it fails.
std::optional<Items> entryReadWhole(const QString& text) {
  // With exceptions turned off, bad text gives a discarded value instead of throwing; that covers
  // empty text, a cut-off array and anything after the closing bracket.
  const Json json = Json::parse(text.toStdString(), nullptr, false);
  // The array check matters because a JSON object can be looped over too, value by value; a lone
  // item must be refused as a whole, not read as a list of its fields.
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  Items out;
  // One element that fromJson throws on drops the items already gathered as well, so a catalogue
  // is taken whole or not at all.
  try {
    for (const Json& item : json) out.push_back(api::CounterItemDto::fromJson(item));
  } catch (...) {
    return std::nullopt;
  }
  return out;
}

// And how they were written: the dump of the whole array.
QString entryWrittenWhole(const Items& items) {
  // Starts as an array so that no items dump as "[]"; a default Json would dump as "null".
  Json j = Json::array();
  for (const auto& item : items) j.push_back(item.toJson());
  return QString::fromStdString(j.dump());
}

// An item with its optional fields set, for the paths a plain item does not reach. The stock of -2
// is below zero on purpose: the stock-change test sells one more of it and expects 0, not -3.
api::CounterItemDto everyField() {
  api::CounterItemDto item = itemOf(QStringLiteral("v-all"), QStringLiteral("1250.50"), -2);
  // Quotes, a backslash and a tab have to be escaped in JSON, and the Bengali letters take several
  // bytes each in UTF-8, so a reader that mixes up characters and bytes, or skips unescaping,
  // shows here.
  item.name = QStringLiteral("মিনিকেট চাল \"৫ কেজি\" \\ tab\t");
  item.stockEverywhere = api::JsonNumber(2.5);
  item.tracked = true;
  item.trackSerials = true;
  item.label = QStringLiteral("৫ কেজি");
  item.barcode = QStringLiteral("8901234567890");
  item.compareAtPrice = QStringLiteral("1400");
  item.imageUrl = QStringLiteral("https://cdn.example/p.png");
  item.warrantyMonths = api::JsonNumber(12);
  item.warrantyDays = api::JsonNumber(0);
  item.matchedSerial = QStringLiteral("SN-1");
  item.costPrice = QStringLiteral("900.25");
  return item;
}

QString dumped(const api::CounterItemDto& item) { return QString::fromStdString(item.toJson().dump()); }

// The items of a store as they leave it.
std::optional<Items> listOf(const std::optional<CatalogueStore>& store) {
  // Keeps "not a catalogue" (nullopt) apart from "a catalogue of no items" (an empty list); the
  // tests compare the two as different results.
  return store ? std::optional<Items>(store->toList()) : std::nullopt;
}

// Two variants of one product, as the service sends them.
Items twoVariants() {
  api::CounterItemDto small = itemOf(QStringLiteral("v-1"), QStringLiteral("120"));
  small.productId = QStringLiteral("p-shirt");
  small.name = QStringLiteral("Cotton Shirt");
  small.label = QStringLiteral("M");
  small.costPrice = QStringLiteral("80");
  // Copying an item only shares its QString buffers. The loop below gives the listed fields
  // buffers of their own, so equal addresses in the store come from the store and not from Qt's
  // sharing. It dereferences label and costPrice, which must therefore be set above.
  api::CounterItemDto large = small;
  large.variantId = QStringLiteral("v-2");
  large.sku = QStringLiteral("SKU-v-2");
  large.label = QStringLiteral("M");  // another shop's word for it, equal text
  // Each field its own buffer, as a parser makes them.
  for (QString* text : {&large.productId, &large.name, &large.price, &large.currency, &*large.label, &*large.costPrice})
    *text = QString(text->constData(), text->size());
  return {small, large};
}

TEST(CatalogueEntryTest, ReadsEveryEntryAsTheWholeTreeDid) {
  const QString one = dumped(itemOf(QStringLiteral("a"), QStringLiteral("10")));
  const QString all = dumped(everyField());
  // Well-formed JSON whose fault shows only when the element is read as an item, unlike the rows
  // that fail as JSON.
  const QString broken = QStringLiteral(R"({"variantId":"b","price":"1"})");  // no name, SKU, ...
  struct Row {
    const char* name;
    QString text;
    qsizetype items;  // -1: not a catalogue
  };
  // The brackets and commas inside a name guard the search for element borders: "a, b, [c]" must
  // still count as one item. Rows with a good first element check that it is not kept when a later
  // one fails.
  const std::vector<Row> rows = {
      {"an empty array", QStringLiteral("[]"), 0},
      {"one item", u'[' + one + u']', 1},
      {"items with every optional field", u'[' + all + u',' + one + u',' + all + u']', 3},
      {"spaces and new lines between elements",
       QStringLiteral(" [\n ") + one + QStringLiteral(" ,\n\t") + all + QStringLiteral(" ]\n"), 2},
      {"commas inside the texts", u'[' + dumped(everyField().copyWith({.name = QStringLiteral("a, b, [c]")})) + u']',
       1},
      {"a broken element among good ones", u'[' + one + u',' + broken + u',' + one + u']', -1},
      {"an element that is no object", u'[' + one + QStringLiteral(",5]"), -1},
      {"an element that is an array", u'[' + one + QStringLiteral(",[]]"), -1},
      {"an object, not an array", one, -1},
      {"a number", QStringLiteral("5"), -1},
      {"cut short", u'[' + one + u',', -1},
      {"text after the array", u'[' + one + QStringLiteral("] x"), -1},
      {"not JSON", QStringLiteral("catalogue"), -1},
      {"empty", QString(), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<Items> before = entryReadWhole(row.text);
    const std::optional<Items> fromText = listOf(decodeCatalogue(row.text));
    // Held in a variable so that the bytes outlive the view made of them on the next line.
    const QByteArray utf8 = row.text.toUtf8();
    const std::optional<Items> fromBytes = listOf(decodeCatalogue(QByteArrayView(utf8)));
    // Tests the table before the decoder: a row marked -1 must fail the whole-tree reading too,
    // and a row of 0 or more must pass it. Otherwise both readings could agree on something the
    // row did not mean.
    ASSERT_EQ(before.has_value(), row.items >= 0) << "the table's row is wrong";
    // Two empty optionals are equal, so this also covers the refused rows; the count below is
    // checked only when there is a list.
    EXPECT_EQ(fromText, before);
    EXPECT_EQ(fromBytes, before);
    if (fromText) {
      EXPECT_EQ(fromText->size(), row.items);
    }
  }
}

TEST(CatalogueEntryTest, EqualTextsOfTheItemsAreStoredOnce) {
  using Text = CatalogueStore::Text;
  // value() throws when decoding fails, which ends the test as a failure before any text is looked
  // up.
  const CatalogueStore decoded = decodeCatalogue(itemsText(twoVariants())).value();
  ASSERT_EQ(decoded.size(), 2);
  for (const Text field : {Text::productId, Text::name, Text::price, Text::currency, Text::label, Text::costPrice}) {
    SCOPED_TRACE(int(field));
    // Compares addresses, not letters: data() is the same for both items only if the text is
    // stored in one place.
    EXPECT_EQ(decoded.text(0, field).data(), decoded.text(1, field).data());
  }
  // Texts that differ stay apart, and storing once changes no value.
  EXPECT_NE(decoded.text(0, Text::variantId), decoded.text(1, Text::variantId));
  // twoVariants() builds its items anew on each call, so the expected list shares nothing with the
  // decoded one.
  EXPECT_EQ(decoded.toList(), twoVariants());

  // Once across fields too: one item's price is another's buy price.
  const CatalogueStore store(Items{twoVariants()[1], itemOf(QStringLiteral("x"), QStringLiteral("80"))});
  // Item 1's price and item 0's buy price are both "80", set in different fields of different
  // items, yet must lie at one address.
  EXPECT_EQ(store.text(1, Text::price).data(), store.text(0, Text::costPrice).data());
}

TEST(CatalogueEntryTest, WritesTheSameTextAndReadsItBack) {
  const std::vector<std::pair<const char*, Items>> rows = {
      {"no items", {}},
      {"one item", {itemOf(QStringLiteral("a"), QStringLiteral("10"))}},
      {"every optional field", {everyField(), itemOf(QStringLiteral("b"), QStringLiteral("0"), std::nullopt)}},
      {"variants of one product", twoVariants()},
  };
  for (const auto& [name, items] : rows) {
    SCOPED_TRACE(name);
    const QString text = itemsText(items);
    // The text must match to the byte, field order and number forms included, not merely parse to
    // equal items.
    EXPECT_EQ(text, entryWrittenWhole(items));
    // The store has its own way to write; it must give the same text as writing the list it was
    // built from.
    EXPECT_EQ(itemsText(CatalogueStore(items)), text);
    EXPECT_EQ(listOf(decodeCatalogue(text)), std::optional<Items>(items));
  }
}

// An item read into the store leaves it as CounterItemDto::fromJson reads its element, and is
// written back in the same text.
TEST(CatalogueStoreTest, ItemsLeaveTheStoreAsFromJsonReadsThem) {
  // Has no braces, so that a row can add fields after it and close the object itself.
  const std::string head =
      R"("variantId":"v","productId":"p","name":"Shirt","sku":"S-1","price":"120.50","currency":"BDT",)"
      R"("onlineVisibility":"SELLABLE","stockEverywhere":3,"tracked":true,"trackSerials":false)";
  // Two bytes that carry seven bits each count up to 16383; 20000 is past that, so the length
  // needs a third.
  const std::string longName(20000, 'n');
  struct Row {
    const char* name;
    std::string element;
  };
  // The number rows sit at the edges: 18446744073709551615 fits only an unsigned 64-bit integer,
  // -9223372036854775808 only a signed one, and 2.0 must be written back as a real, not as 2. The
  // unknown-visibility row names onlineVisibility twice, as the shared head already holds
  // SELLABLE, so both readings must also settle a repeated key alike.
  const std::vector<Row> rows = {
      {"every field", dumped(everyField()).toStdString()},
      {"no optional field", '{' + head + '}'},
      {"every optional field null",
       '{' + head +
           R"(,"label":null,"barcode":null,"compareAtPrice":null,"imageUrl":null,"stockHere":null,)"
           R"("warrantyMonths":null,"warrantyDays":null,"matchedSerial":null,"costPrice":null})"},
      {"empty texts",
       R"({"variantId":"","productId":"","name":"","sku":"","price":"","currency":"","onlineVisibility":"HIDDEN",)"
       R"("stockEverywhere":0,"tracked":false,"trackSerials":false,"label":"","barcode":"","compareAtPrice":"",)"
       R"("imageUrl":"","matchedSerial":"","costPrice":""})"},
      {"Bengali texts",
       R"({"variantId":"ভ-১","productId":"প-১","name":"মিনিকেট চাল ৫ কেজি","sku":"চা-১","price":"৳১২০",)"
       R"("currency":"BDT","onlineVisibility":"SHOWCASE","stockEverywhere":1,"tracked":true,"trackSerials":false,)"
       R"("label":"৫ কেজি","barcode":"৮৯০১"})"},
      {"large and real numbers",
       '{' + std::string(R"("variantId":"n","productId":"p","name":"N","sku":"N","price":"1","currency":"BDT",)") +
           R"("onlineVisibility":"INQUIRY","stockEverywhere":18446744073709551615,"tracked":true,)"
           R"("trackSerials":false,"stockHere":-9223372036854775808,"warrantyMonths":9223372036854775807,)"
           R"("warrantyDays":2.0})"},
      {"a real stock", '{' + head + R"(,"stockHere":2.5,"warrantyMonths":-0.125,"warrantyDays":1e300})"},
      {"a serial-tracked item",
       R"({"variantId":"phone","productId":"p","name":"Phone","sku":"PH","price":"25000","currency":"BDT",)"
       R"("onlineVisibility":"SELLABLE","stockEverywhere":2,"tracked":true,"trackSerials":true,)"
       R"("matchedSerial":"IMEI-356938035643809","stockHere":0,"warrantyMonths":12,"warrantyDays":0})"},
      {"a visibility the till does not know", '{' + head + R"(,"onlineVisibility":"ARCHIVED"})"},
      {"a text longer than two length bytes", '{' + head + R"(,"label":")" + longName + R"("})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Parsed with exceptions on: a mistyped row throws here instead of passing as a refusal.
    const api::CounterItemDto read = api::CounterItemDto::fromJson(Json::parse(row.element));
    // The same element twice, so the second record is read after another one and with texts the
    // store has already met.
    const QString text = QString::fromStdString("[" + row.element + "," + row.element + "]");
    const std::optional<CatalogueStore> store = decodeCatalogue(text);
    // Fatal checks, since the lines below reach into the store and index records 0 and 1.
    ASSERT_TRUE(store);
    ASSERT_EQ(store->size(), 2);
    EXPECT_EQ(store->at(0), read) << store->at(0).toString().toStdString();
    EXPECT_EQ(store->at(1), read) << store->at(1).toString().toStdString();
    EXPECT_EQ(store->stockHere(0), read.stockHere);
    // Tells an empty label from none: has() must be true for "" and false for null or a missing
    // field, though both have no letters.
    EXPECT_EQ(store->has(0, CatalogueStore::Text::label), read.label.has_value());
    EXPECT_EQ(store->text(0, CatalogueStore::Text::name), read.name.toStdString());
    // The same text as the items read whole write: integers stay integers, reals reals.
    EXPECT_EQ(itemsText(*store).toStdString(), entryWrittenWhole({read, read}).toStdString());
    EXPECT_EQ(itemsText(*store).toStdString(), itemsText(CatalogueStore(Items{read, read})).toStdString());
  }
}

TEST(CatalogueStoreTest, AStockChangeCopiesTheRecordsAndLeavesTheOldStoreAsItWas) {
  api::CounterItemDto real = itemOf(QStringLiteral("real"), QStringLiteral("1"));
  real.stockHere = api::JsonNumber(2.5);
  // The variant "a" is listed twice with different stock, to show that a sale is applied to each
  // record of that id and not only the first.
  const Items items = {itemOf(QStringLiteral("a"), QStringLiteral("1"), 10),
                       itemOf(QStringLiteral("b"), QStringLiteral("1"), 2),
                       itemOf(QStringLiteral("no-stock"), QStringLiteral("1"), std::nullopt),
                       itemOf(QStringLiteral("unsold"), QStringLiteral("1"), 7),
                       real,
                       everyField(),
                       itemOf(QStringLiteral("a"), QStringLiteral("1"), 1)};
  const CatalogueStore store(items);
  // "b" sells more than it has, "no-stock" has no count to lower, "unsold" is not named, and
  // "nowhere" matches no item and must change nothing.
  const CatalogueStore next = store.withSold({{QStringLiteral("a"), 3},
                                              {QStringLiteral("b"), 5},
                                              {QStringLiteral("no-stock"), 1},
                                              {QStringLiteral("real"), 1},
                                              {QStringLiteral("v-all"), 1},
                                              {QStringLiteral("nowhere"), 4}});
  EXPECT_EQ(store.toList(), items) << "the old store changed";
  // The two checks together say what a stock change is: a different store over the same texts.
  EXPECT_FALSE(next.isSameAs(store));
  EXPECT_TRUE(next.sameTextsAs(store));
  // In item order: 10 - 3 = 7; 2 - 5 stops at 0; no count stays no count; 7 is untouched; 2.5 - 1
  // = 1.5 becomes the whole number 1; -2 - 1 stops at 0; and the second "a", 1 - 3, stops at 0.
  const std::vector<std::optional<api::JsonNumber>> want = {api::JsonNumber(7), api::JsonNumber(0), std::nullopt,
                                                            api::JsonNumber(7), api::JsonNumber(1), api::JsonNumber(0),
                                                            api::JsonNumber(0)};
  // Must hold before the loop, which indexes want and items by the store's size.
  ASSERT_EQ(next.size(), qsizetype(want.size()));
  for (qsizetype i = 0; i < next.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(next.stockHere(i), want[std::size_t(i)]);
    // Nothing else changed, and no text was copied.
    EXPECT_EQ(next.at(i).copyWith({.stockHere = api::null}), items[i].copyWith({.stockHere = api::null}));
    EXPECT_EQ(next.text(i, CatalogueStore::Text::name).data(), store.text(i, CatalogueStore::Text::name).data());
  }
  // The copy is written as its items are.
  EXPECT_EQ(itemsText(next), entryWrittenWhole(next.toList()));
}

// The till's own reading of its entry and of the service's answer.
class TillCatalogueTest : public ::testing::Test {
 protected:
  // Declared before world on purpose: members are destroyed in reverse order, so the till goes
  // first, while its database folder and the service still exist.
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  // Part of the key under which the tests write and read the stored entry; the till has to be at
  // this same register for both to mean one entry.
  const QString reg = QStringLiteral("reg-1");

  void SetUp() override {
    // The answers are set before the till opens, because opening it already starts a download.
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("till.sqlite")));
    ASSERT_TRUE(world->open(contextFor(QStringLiteral("shop-a")))) << "the till never restored";
    // Waits for that first download to land; one still on its way could otherwise replace what a
    // test has just set up.
    ASSERT_TRUE(spinUntil([&] { return world->state().catalogue.has_value(); }));  // the download at restore
  }

  // Clears only the catalogue in state and leaves the database entry alone, so whatever is held
  // after the next refresh was put there by that refresh.
  void forgetCatalogue() {
    TillState::Changes none;
    none.catalogue = api::null;
    world->till().setState(world->state().copyWith(none));
  }

  QStringList heldVariants() {
    QStringList out;
    // No catalogue and an empty one both give an empty list here; a test that must tell them apart
    // checks has_value() itself.
    for (const auto& item : world->state().catalogue.value_or(CatalogueStore{}).toList()) out << item.variantId;
    return out;
  }

  std::optional<QString> storedText() {
    const auto entry = run(world->db->tillRead(world->state().tenantId, till_keys::catalogue(reg)));
    return entry ? std::optional<QString>(entry->json) : std::nullopt;
  }
};

TEST_F(TillCatalogueTest, TheStoredEntryReadsAsBefore) {
  struct Row {
    const char* name;
    QString text;
    QStringList held;
  };
  const QString good = itemsText({itemOf(QStringLiteral("a"), QStringLiteral("1")), everyField()});
  const std::vector<Row> rows = {
      {"written by the till", good, {QStringLiteral("a"), QStringLiteral("v-all")}},
      {"an empty array", QStringLiteral("[]"), {}},
      // A broken entry reads as a catalogue of no items, not as no catalogue.
      {"a broken element among good ones",
       QStringLiteral("[") + dumped(itemOf(QStringLiteral("a"), QStringLiteral("1"))) + QStringLiteral(",{}]"),
       {}},
      {"not JSON", QStringLiteral("{"), {}},
  };
  // Offline, the refresh has to fall back on the stored entry. Online it would take the service's
  // empty array from SetUp, and the rows would say nothing about the entry.
  world->till().markOffline();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The order counts: write the entry, drop the held catalogue, then refresh, so that each row
    // is read from its own text and not left over from the row before.
    run(world->db->tillWrite(world->state().tenantId, till_keys::catalogue(reg), row.text));
    forgetCatalogue();
    run(world->till().refreshCatalogue());
    ASSERT_TRUE(world->state().catalogue.has_value());
    EXPECT_EQ(heldVariants(), row.held);
  }
}

TEST_F(TillCatalogueTest, TheServicesAnswerReadsAsBefore) {
  // Built as a Json tree, not with itemsText, so that rows can reuse its first element or add a
  // faulty one.
  const Json good = Json::array({itemOf(QStringLiteral("a"), QStringLiteral("1")).toJson(), everyField().toJson()});
  Json broken = good;
  broken.push_back(Json::object({{"variantId", "no-name"}}));
  struct Row {
    const char* name;
    FakeAnswer answer;
    QStringList held;  // the stored entry's "stored" when the answer is refused
  };
  // A refusal can come from the content type (a good array sent as plain text), from the JSON
  // itself, from its shape or from a single element; each must leave the till with the stored
  // entry.
  const std::vector<Row> rows = {
      {"items", FakeAnswer::json(good), {QStringLiteral("a"), QStringLiteral("v-all")}},
      {"no items", FakeAnswer::json(Json::array()), {}},
      {"a broken element among good ones", FakeAnswer::json(broken), {QStringLiteral("stored")}},
      {"an element that is no object", FakeAnswer::json(Json::array({good[0], 5})), {QStringLiteral("stored")}},
      {"an object", FakeAnswer::json(good[0]), {QStringLiteral("stored")}},
      {"a JSON array sent as plain text", FakeAnswer::text(good.dump()), {QStringLiteral("stored")}},
      {"JSON cut short", FakeAnswer::text("[{", 200, "application/json"), {QStringLiteral("stored")}},
      {"no body", FakeAnswer::empty(200), {QStringLiteral("stored")}},
  };
  const QString stored = itemsText({itemOf(QStringLiteral("stored"), QStringLiteral("1"))});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Written again for each row, because an answer that is taken replaces the entry in the
    // database.
    run(world->db->tillWrite(world->state().tenantId, till_keys::catalogue(reg), stored));
    service.on("GET", kCataloguePath, row.answer);
    forgetCatalogue();
    run(world->till().refreshCatalogue());
    // The till is online here, so falling back on the stored entry must come from refusing the
    // answer, not from going offline.
    EXPECT_TRUE(world->state().online) << "a refused answer is no network failure";
    EXPECT_EQ(heldVariants(), row.held);
    // What was taken is what is stored, in the same text.
    const bool taken = row.held != QStringList{QStringLiteral("stored")};
    // An empty answer counts as taken: its held list is empty, which differs from {"stored"}, so
    // the entry must become "[]". After a refusal the entry must still be the very text written
    // above.
    EXPECT_EQ(storedText(), taken ? itemsText(*world->state().catalogue) : stored);
  }
}

}  // namespace
