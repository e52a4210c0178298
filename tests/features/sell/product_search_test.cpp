// The till's product search on a hand-moved clock, with answers released by the test: the
// debounce, the query sent, and that only the newest search changes the list.
#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "fake_clock.h"
#include "features/sell/model/product_search.h"
#include "support/coro.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

// The product id, name and SKU derive from the variant, so searchItem("c4") is named "Item c4".
// The offline hook matches on that name, and shown() tells items apart by the variant.
api::CounterItemDto searchItem(const QString& variant) {
  api::CounterItemDto item;
  item.variantId = variant;
  item.productId = QStringLiteral("p-") + variant;
  item.name = QStringLiteral("Item ") + variant;
  item.sku = QStringLiteral("SKU-") + variant;
  item.price = QStringLiteral("10.00");
  item.currency = QStringLiteral("BDT");
  item.onlineVisibility = api::CounterItemDtoOnlineVisibility::sellable;
  return item;
}

// One request the search sent; its answer waits until the test releases it.
struct SentSearch {
  QString registerId;
  api::AppPosProductsQuery query;
  QPromise<void> gate;
  std::vector<api::CounterItemDto> answer;
  // Read before the answer once the gate opens: a set kind throws, and the answer is then not
  // used.
  std::optional<ApiProblemKind> failure;
};

// The hooks capture this, so a rig must stay where it was built. The search is declared last and
// so destroyed first, while the till, the sent list and the catalogue its hooks use still exist.
struct SearchRig {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::optional<ProductSearch::Till> till = ProductSearch::Till{QStringLiteral("reg-1"), true, {}};
  std::vector<std::shared_ptr<SentSearch>> sent;
  QList<api::CounterItemDto> catalogue;
  int markedOffline = 0;
  std::unique_ptr<ProductSearch> search;

  SearchRig() {
    ProductSearch::Hooks h;
    h.till = [this] { return till; };
    // The parameters are taken by value because the coroutine outlives the call. The request is
    // listed before the wait, so a test sees it while unanswered. After the wait only the local
    // request is touched, not the capture, as the search holding this hook may be destroyed by
    // then.
    h.fetch = [this](QString registerId,
                     api::AppPosProductsQuery query) -> QCoro::Task<std::vector<api::CounterItemDto>> {
      auto request = std::make_shared<SentSearch>();
      request->registerId = registerId;
      request->query = query;
      request->gate.start();
      sent.push_back(request);
      co_await request->gate.future();
      if (request->failure) throw ApiProblem(*request->failure);
      co_return std::vector<api::CounterItemDto>(request->answer);
    };
    // An empty text matches every item; otherwise a part of the name is enough, in upper or lower
    // case.
    h.offline = [this](const QString& text, int limit) {
      QList<api::CounterItemDto> out;
      for (const api::CounterItemDto& item : catalogue)
        if (out.size() < limit && (text.isEmpty() || item.name.contains(text, Qt::CaseInsensitive))) out << item;
      return out;
    };
    // Needs a till, as it is dereferenced. The counter shows whether a failure switched the till
    // offline.
    h.markOffline = [this] {
      ++markedOffline;
      till->online = false;
    };
    search = std::make_unique<ProductSearch>(clock, std::move(h));
  }

  void type(const QString& text) {
    search->setText(text);
    search->reload();
  }
  // The items are stored before finish(), since that releases the coroutine that reads them. The
  // index follows the order of sending, so a newer request can be answered before an older one.
  void answer(std::size_t i, std::vector<api::CounterItemDto> items) {
    sent[i]->answer = std::move(items);
    sent[i]->gate.finish();
    drainEvents();
    drainEvents();
  }
  void fail(std::size_t i, ApiProblemKind kind) {
    sent[i]->failure = kind;
    sent[i]->gate.finish();
    drainEvents();
    drainEvents();
  }
  // Lets the answers of the released requests arrive.
  QStringList shown() const {
    QStringList out;
    for (const api::CounterItemDto& item : search->results()) out << item.variantId;
    return out;
  }
};

}  // namespace

TEST(ProductSearch, TypingIsDebouncedAndAnEmptiedFieldSearchesAtOnce) {
  SearchRig rig;
  rig.type(QStringLiteral("c"));
  rig.clock->advance(100ms);
  rig.type(QStringLiteral("cu"));
  rig.clock->advance(100ms);
  rig.type(QStringLiteral("cup"));
  // The last key came at 200 ms, so this stops at 399 ms and the next step reaches 400 ms, just
  // when the debounce ends.
  rig.clock->advance(199ms);
  EXPECT_TRUE(rig.sent.empty()) << "three keystrokes 100 ms apart: nothing before 200 ms after the last";
  rig.clock->advance(1ms);
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_EQ(rig.sent[0]->query.q, QStringLiteral("cup"));
  EXPECT_EQ(rig.sent[0]->registerId, QStringLiteral("reg-1"));

  rig.type(QString());
  // Moving by zero runs what is due now; a debounced search would still have 200 ms to go.
  rig.clock->advance(0ms);
  ASSERT_EQ(rig.sent.size(), 2u) << "deleting the last character searches at once";
  EXPECT_EQ(rig.sent[1]->query.q, std::nullopt);

  rig.type(QStringLiteral("tea"));
  rig.search->reload(true);
  rig.clock->advance(0ms);
  EXPECT_EQ(rig.sent.size(), 3u) << "an immediate reload replaces the pending debounce";
  rig.clock->advance(500ms);
  EXPECT_EQ(rig.sent.size(), 3u);
}

// productsQuery() is called directly, with no rig. Blank text yields no q at all, " fan " is
// trimmed to "fan", and kNoBrandKey turns into unbranded = true with the brand left unset.
TEST(ProductSearch, TheQueryCarriesTheCategoryAndTheBrand) {
  struct Case {
    const char* name;
    std::optional<QString> category;
    std::optional<QString> brand;
    const char* text;
    std::optional<QString> wantCategory;
    std::optional<QString> wantBrand;
    std::optional<bool> wantUnbranded;
    std::optional<QString> wantQ;
  };
  const Case cases[] = {
      {"nothing chosen", std::nullopt, std::nullopt, "  ", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"a category and a brand", QStringLiteral("c1"), QStringLiteral("Walton"), " fan ", QStringLiteral("c1"),
       QStringLiteral("Walton"), std::nullopt, QStringLiteral("fan")},
      {"no brand", QStringLiteral("c1"), kNoBrandKey, "", QStringLiteral("c1"), std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AppPosProductsQuery q = productsQuery(QString::fromLatin1(c.text), c.category, c.brand);
    EXPECT_EQ(q.categoryId, c.wantCategory);
    EXPECT_EQ(q.brand, c.wantBrand);
    EXPECT_EQ(q.unbranded, c.wantUnbranded);
    EXPECT_EQ(q.q, c.wantQ);
  }
}

TEST(ProductSearch, OnlyTheNewestAnswerChangesTheList) {
  SearchRig rig;
  EXPECT_TRUE(rig.search->loading()) << "the list starts as loading";
  rig.search->reload(true);
  rig.clock->advance(0ms);
  rig.type(QStringLiteral("cup"));
  rig.clock->advance(200ms);
  ASSERT_EQ(rig.sent.size(), 2u);
  EXPECT_EQ(rig.search->requests(), 2);

  rig.answer(1, {searchItem(QStringLiteral("new"))});
  EXPECT_EQ(rig.shown(), QStringList{QStringLiteral("new")});
  EXPECT_FALSE(rig.search->loading());
  rig.answer(0, {searchItem(QStringLiteral("old"))});
  EXPECT_EQ(rig.shown(), QStringList{QStringLiteral("new")}) << "the older answer came last and changes nothing";

  // A late failure of an older search does not clear the loading flag of the newer one.
  rig.search->reload(true);
  rig.clock->advance(0ms);
  rig.search->reload(true);
  rig.clock->advance(0ms);
  ASSERT_EQ(rig.sent.size(), 4u);
  // Request 3 has already overtaken request 2, so even a timeout, which switches the till offline
  // when it hits the newest search, is ignored.
  rig.fail(2, ApiProblemKind::timeout);
  EXPECT_TRUE(rig.search->loading());
  EXPECT_EQ(rig.markedOffline, 0);
  rig.fail(3, ApiProblemKind::server);
  EXPECT_FALSE(rig.search->loading());
  EXPECT_EQ(rig.shown(), QStringList{QStringLiteral("new")}) << "other problems keep the old list";
}

TEST(ProductSearch, TimeOutsAndOfflineSearchTheCatalogue) {
  SearchRig rig;
  for (int i = 0; i < 45; ++i) rig.catalogue << searchItem(QStringLiteral("c%1").arg(i));
  rig.search->reload(true);
  rig.clock->advance(0ms);
  ASSERT_EQ(rig.sent.size(), 1u);
  rig.fail(0, ApiProblemKind::timeout);
  EXPECT_EQ(rig.markedOffline, 1);
  EXPECT_EQ(rig.search->results().size(), kOfflineSearchLimit) << "the first 40 items for an empty text";

  rig.type(QStringLiteral("item c4"));
  rig.clock->advance(200ms);
  EXPECT_EQ(rig.sent.size(), 1u) << "offline, nothing is sent";
  EXPECT_EQ(rig.search->results().size(), 6) << "c4 and c40 to c44";

  rig.search->setCategory(kFavouritesKey);
  // Taken after the offline search, so the checks below need not know how many searches were
  // counted so far.
  const int before = rig.search->requests();
  rig.search->reload(true);
  rig.clock->advance(0ms);
  EXPECT_EQ(rig.search->requests(), before) << "the favourites are never searched";

  // The category is cleared as well, or the favourites would already hold the search back and the
  // missing register would prove nothing.
  rig.till.reset();
  rig.search->setCategory(std::nullopt);
  rig.search->reload(true);
  rig.clock->advance(0ms);
  EXPECT_EQ(rig.search->requests(), before) << "no register, no search";
}

TEST(ProductSearch, AnAnswerAfterTheSearchIsGoneChangesNothing) {
  SearchRig rig;
  rig.search->reload(true);
  rig.clock->advance(0ms);
  ASSERT_EQ(rig.sent.size(), 1u);
  // Leaves one request in flight and one debounce pending, so the destruction meets both.
  rig.type(QStringLiteral("cup"));
  EXPECT_EQ(rig.clock->pending(), 1);
  rig.search.reset();
  EXPECT_EQ(rig.clock->pending(), 0) << "the debounce ends with the search";
  // The released coroutine resumes with its search destroyed. The rig's search pointer is null by
  // now, so shown() must not be called; returning normally is the result wanted here.
  rig.answer(0, {searchItem(QStringLiteral("late"))});
}
