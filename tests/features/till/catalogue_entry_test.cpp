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
  const Json json = Json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  Items out;
  try {
    for (const Json& item : json) out.push_back(api::CounterItemDto::fromJson(item));
  } catch (...) {
    return std::nullopt;
  }
  return out;
}

// And how they were written: the dump of the whole array.
QString entryWrittenWhole(const Items& items) {
  Json j = Json::array();
  for (const auto& item : items) j.push_back(item.toJson());
  return QString::fromStdString(j.dump());
}

api::CounterItemDto everyField() {
  api::CounterItemDto item = itemOf(QStringLiteral("v-all"), QStringLiteral("1250.50"), -2);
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

// Two variants of one product, as the service sends them.
Items twoVariants() {
  api::CounterItemDto small = itemOf(QStringLiteral("v-1"), QStringLiteral("120"));
  small.productId = QStringLiteral("p-shirt");
  small.name = QStringLiteral("Cotton Shirt");
  small.label = QStringLiteral("M");
  small.costPrice = QStringLiteral("80");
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
  const QString broken = QStringLiteral(R"({"variantId":"b","price":"1"})");  // no name, SKU, ...
  struct Row {
    const char* name;
    QString text;
    qsizetype items;  // -1: not a catalogue
  };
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
    const std::optional<Items> fromText = decodeCatalogue(row.text);
    const QByteArray utf8 = row.text.toUtf8();
    const std::optional<Items> fromBytes = decodeCatalogue(QByteArrayView(utf8));
    ASSERT_EQ(before.has_value(), row.items >= 0) << "the table's row is wrong";
    EXPECT_EQ(fromText, before);
    EXPECT_EQ(fromBytes, before);
    if (fromText) {
      EXPECT_EQ(fromText->size(), row.items);
    }
  }
}

TEST(CatalogueEntryTest, EqualTextsOfTheItemsShareOneBuffer) {
  const Items decoded = decodeCatalogue(itemsText(twoVariants())).value();
  ASSERT_EQ(decoded.size(), 2);
  const api::CounterItemDto& a = decoded[0];
  const api::CounterItemDto& b = decoded[1];
  EXPECT_EQ(a.productId.constData(), b.productId.constData());
  EXPECT_EQ(a.name.constData(), b.name.constData());
  EXPECT_EQ(a.price.constData(), b.price.constData());
  EXPECT_EQ(a.currency.constData(), b.currency.constData());
  EXPECT_EQ(a.label->constData(), b.label->constData());
  EXPECT_EQ(a.costPrice->constData(), b.costPrice->constData());
  // Texts that differ stay apart, and sharing changes no value.
  EXPECT_NE(a.variantId, b.variantId);
  EXPECT_EQ(decoded, twoVariants());

  // The sharing of one pass holds for texts equal across fields too.
  CatalogueTexts texts;
  api::CounterItemDto priced = itemOf(QStringLiteral("x"), QStringLiteral("80"));
  api::CounterItemDto other = twoVariants()[1];
  texts.share(other);
  texts.share(priced);
  EXPECT_EQ(priced.price.constData(), other.costPrice->constData());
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
    EXPECT_EQ(text, entryWrittenWhole(items));
    EXPECT_EQ(decodeCatalogue(text), std::optional<Items>(items));
  }
}

// The till's own reading of its entry and of the service's answer.
class TillCatalogueTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  const QString reg = QStringLiteral("reg-1");

  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("till.sqlite")));
    ASSERT_TRUE(world->open(contextFor(QStringLiteral("shop-a")))) << "the till never restored";
    ASSERT_TRUE(spinUntil([&] { return world->state().catalogue.has_value(); }));  // the download at restore
  }

  void forgetCatalogue() {
    TillState::Changes none;
    none.catalogue = api::null;
    world->till().setState(world->state().copyWith(none));
  }

  QStringList heldVariants() {
    QStringList out;
    for (const auto& item : world->state().catalogue.value_or(Items{})) out << item.variantId;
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
  world->till().markOffline();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    run(world->db->tillWrite(world->state().tenantId, till_keys::catalogue(reg), row.text));
    forgetCatalogue();
    run(world->till().refreshCatalogue());
    ASSERT_TRUE(world->state().catalogue.has_value());
    EXPECT_EQ(heldVariants(), row.held);
  }
}

TEST_F(TillCatalogueTest, TheServicesAnswerReadsAsBefore) {
  const Json good = Json::array({itemOf(QStringLiteral("a"), QStringLiteral("1")).toJson(), everyField().toJson()});
  Json broken = good;
  broken.push_back(Json::object({{"variantId", "no-name"}}));
  struct Row {
    const char* name;
    FakeAnswer answer;
    QStringList held;  // the stored entry's "stored" when the answer is refused
  };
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
    run(world->db->tillWrite(world->state().tenantId, till_keys::catalogue(reg), stored));
    service.on("GET", kCataloguePath, row.answer);
    forgetCatalogue();
    run(world->till().refreshCatalogue());
    EXPECT_TRUE(world->state().online) << "a refused answer is no network failure";
    EXPECT_EQ(heldVariants(), row.held);
    // What was taken is what is stored, in the same text.
    const bool taken = row.held != QStringList{QStringLiteral("stored")};
    EXPECT_EQ(storedText(), taken ? itemsText(*world->state().catalogue) : stored);
  }
}

}  // namespace
