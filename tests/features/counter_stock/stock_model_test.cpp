// The counter's stock screen without widgets: the list's parameters per view, locations, rows,
// the typed count, and the set and scan counts against the fake service over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "features/counter_stock/model/stock_model.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;
using namespace std::chrono_literals;

Json stockLevel(const char* variant, const char* sku, int quantity, int reserved = 0) {
  return Json{{"id", std::string("lvl-") + variant},
              {"variantId", variant},
              {"productId", "p1"},
              {"productName", "Cotton tee"},
              {"variantName", sku},
              {"sku", sku},
              {"locationId", "loc-1"},
              {"locationName", "Front shop"},
              {"quantity", quantity},
              {"reserved", reserved},
              {"available", quantity - reserved},
              {"incoming", 0},
              {"trackInventory", true},
              {"allowBackorder", false},
              {"trackSerials", false},
              {"lowStockThreshold", 5},
              {"isLowStock", quantity < 5},
              {"price", "450.00"},
              {"currency", "BDT"}};
}

// A list whatever its length: a braced Json of one element is that element to clang, a list of
// one to g++.
Json pageOf(const std::vector<Json>& levels) { return Json{{"data", Json(levels)}}; }

struct StockInvalidations final : Invalidator {
  void invalidate(const ProviderHandle& provider) override { names.push_back(provider.name()); }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name()); }
  std::vector<std::string> names;
};

// Over a client that keys every write, as the main client does.
std::shared_ptr<api::AppClient> stockKeyedClient(FakeService& service) {
  auto http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  return std::make_shared<api::AppClient>(http);
}

struct StockRig {
  FakeService service;
  std::shared_ptr<api::AppClient> client = stockKeyedClient(service);
  StockInvalidations invalidator;
  test::RecordingFeedback feedback;
  QObject owner;
  StockCommands::Deps deps() {
    return {[this] { return client; }, invalidator, feedback};
  }
  std::vector<test::FakeRequest> sent(const char* method) const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : service.requests()) {
      if (r.method == method) out.push_back(r);
    }
    return out;
  }
};

TEST(StockModel, AsksForEachViewAndPage) {
  StockRig rig;
  rig.service.on("GET", "/api/v1/app/inventory", FakeAnswer::json(Json::object()));
  struct Case {
    const char* name;
    StockQuery query;
    const char* want;
  };
  const Case cases[] = {
      {"running low", {.locationId = "loc-1"}, "locationId=loc-1&lowStockOnly=true&page=1&limit=50&sortOrder=desc"},
      {"out of stock, page 3",
       {.locationId = "loc-1", .page = 3, .view = StockView::out},
       "locationId=loc-1&outOfStockOnly=true&page=3&limit=50&sortOrder=desc"},
      {"everything, searched",
       {.locationId = "loc-2", .q = "tee", .view = StockView::all},
       "q=tee&locationId=loc-2&page=1&limit=50&sortOrder=desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.clearRequests();
    const api::GetApiV1AppInventoryResponse page =
        test::run(rig.client->appInventoryList(kStockPageSize, stockListParams(c.query)));
    ASSERT_EQ(rig.service.requestCount(), 1u);
    EXPECT_EQ(rig.service.requests()[0].query, c.want);
    EXPECT_EQ(stockPageCount(page), 1);  // no meta
  }
}

TEST(StockModel, TakesLocationsFromTheRegisters) {
  auto reg = [](const char* id, const char* location, const char* name) {
    api::PosRegisterDto r;
    r.id = QString::fromUtf8(id);
    r.locationId = QString::fromUtf8(location);
    r.locationName = QString::fromUtf8(name);
    return r;
  };
  const std::vector<StockLocation> locations =
      stockLocations({reg("r1", "loc-1", "Front"), reg("r2", "loc-2", "Store room"), reg("r3", "loc-1", "Front")});
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[1].name, QStringLiteral("Store room"));
  EXPECT_EQ(shownLocation(locations, QStringLiteral("loc-2")), QStringLiteral("loc-2"));
  EXPECT_EQ(shownLocation(locations, QStringLiteral("gone")), QStringLiteral("loc-1"));
  EXPECT_EQ(shownLocation(locations, std::nullopt), QStringLiteral("loc-1"));
  EXPECT_FALSE(shownLocation({}, QStringLiteral("loc-1")));
}

TEST(StockModel, ShowsARowAndReadsTheTypedCount) {
  const PosStrings en(QStringLiteral("en"));
  api::StockLevelDto level = api::StockLevelDto::fromJson(stockLevel("v1", "TEE-M", 3, 2));
  level.reorderPoint = 8;
  StockRowView row = stockRowView(en, level, true);
  EXPECT_EQ(row.title, QStringLiteral("Cotton tee · TEE-M"));
  EXPECT_EQ(row.detail, QStringLiteral("TEE-M · reorder at 8 · 2 held for orders"));
  EXPECT_EQ(row.tone, StockTone::warn);
  EXPECT_EQ(row.action, StockAction::setCount);
  level.available = 0;
  level.trackSerials = true;
  level.variantName = QString();
  row = stockRowView(en, level, true);
  EXPECT_EQ(row.title, QStringLiteral("Cotton tee"));
  EXPECT_EQ(row.tone, StockTone::danger);
  EXPECT_EQ(row.action, StockAction::bySerial);
  EXPECT_EQ(stockRowView(en, level, false).action, StockAction::none);

  struct Case {
    const char* name;
    QString text;
    std::optional<int> count;
    QString kept;  // what the field keeps after the edit from "12"
  };
  const Case cases[] = {
      {"ASCII digits", QStringLiteral("42"), 42, QStringLiteral("42")},
      {"Bengali digits are folded", QStringLiteral("৪২"), 42, QStringLiteral("42")},
      {"seven digits", QStringLiteral("9999999"), 9999999, QStringLiteral("9999999")},
      {"eight digits are refused", QStringLiteral("12345678"), std::nullopt, QStringLiteral("12")},
      {"a sign is refused", QStringLiteral("-1"), std::nullopt, QStringLiteral("12")},
      {"letters are refused", QStringLiteral("1a"), std::nullopt, QStringLiteral("12")},
      {"empty reads as nothing", QString(), std::nullopt, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseCount(c.text), c.count);
    EXPECT_EQ(acceptCountEdit(QStringLiteral("12"), c.text), c.kept);
  }
}

TEST(StockModel, SetsACount) {
  StockRig rig;
  rig.service.onSequence(
      "POST", "/api/v1/app/inventory/count",
      {FakeAnswer::json({{"message", "Location closed"}, {"statusCode", 400}}, 400),
       FakeAnswer::json({{"counted", 1}, {"changed", 1}, {"skipped", Json::array()}}),
       FakeAnswer::json(
           {{"counted", 0}, {"changed", 0}, {"skipped", {{{"variantId", "v1"}, {"reason", "reserved"}}}}})});
  auto* commands = new StockCommands(rig.deps(), &rig.owner);
  const PosStrings s = t(commands);
  const api::StockLevelDto level = api::StockLevelDto::fromJson(stockLevel("v1", "TEE-M", 6, 2));
  // Refused: the dialog stays with the problem; nothing refreshed.
  EXPECT_FALSE(test::run(commands->setCount(level, 7)));
  ASSERT_TRUE(commands->failure());
  EXPECT_TRUE(rig.invalidator.names.empty());
  EXPECT_TRUE(test::run(commands->setCount(level, 7)));
  EXPECT_FALSE(commands->failure());
  const std::vector<test::FakeRequest> sent = rig.sent("POST");
  ASSERT_EQ(sent.size(), 2u);
  // Each attempt is a request of its own.
  ASSERT_TRUE(sent[0].header("idempotency-key"));
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(Json::parse(sent[1].body), Json({{"locationId", "loc-1"},
                                             {"lines", {{{"variantId", "v1"}, {"counted", 7}}}},
                                             {"reason", s("stock.reasonSet").toStdString()}}));
  ASSERT_EQ(rig.feedback.toasts.size(), 1u);
  EXPECT_EQ(rig.feedback.toasts[0].message, s("stock.saved"));
  // Skipped: the bad notice naming the units held, and the dialog still closes.
  EXPECT_TRUE(test::run(commands->setCount(level, 1)));
  EXPECT_EQ(rig.feedback.toasts[1].message, s("stock.reserved", {{"count", 2}}));
  EXPECT_EQ(rig.feedback.toasts[1].tone, ToastTone::bad);
  EXPECT_EQ(rig.invalidator.names, (std::vector<std::string>{"stockPageProvider", "stockPageProvider"}));
}

QCoro::Task<> scanTwice(ScanCount* count, QString first, QString second) {
  QCoro::Task<> a = count->scan(first);
  QCoro::Task<> b = count->scan(second);
  co_await std::move(b);
  co_await std::move(a);
}

TEST(StockModel, CountsAShelfByScanning) {
  StockRig rig;
  // The first look-up answers after the second: both name the same item by its barcode.
  rig.service.onSequence("GET", "/api/v1/app/inventory",
                         {FakeAnswer::json(pageOf({stockLevel("v1", "TEE-M", 4)})).withDelay(150ms),
                          FakeAnswer::json(pageOf({stockLevel("v1", "TEE-M", 4)})),
                          FakeAnswer::json(pageOf({stockLevel("v2", "CAP-1", 9), stockLevel("v3", "CAP-2", 1)})),
                          FakeAnswer::json(pageOf({stockLevel("v2", "ABC-1", 9), stockLevel("v3", "CAP-2", 1)}))});
  auto* count = new ScanCount(rig.deps(), QStringLiteral("loc-1"), &rig.owner);
  const PosStrings s = t(count);
  test::run(scanTwice(count, QStringLiteral("8901234"), QStringLiteral(" ৮৯০১২৩৪ ")));
  ASSERT_EQ(count->lines().size(), 1u);
  EXPECT_EQ(count->lines()[0].counted, 2);
  EXPECT_EQ(count->lines()[0].before, 4);
  for (const test::FakeRequest& r : rig.service.requests()) {
    EXPECT_EQ(r.query, "q=8901234&locationId=loc-1&page=1&limit=5&sortOrder=desc");
  }

  // A listed SKU, in any case, counts without a request.
  test::run(count->scan(QStringLiteral("tee-m")));
  EXPECT_EQ(count->lines()[0].counted, 3);
  EXPECT_EQ(rig.service.requestCount(), 2u);
  // Two levels, neither with the code: nothing is counted, the note says so.
  test::run(count->scan(QStringLiteral("zzz")));
  EXPECT_EQ(count->note(), s("stock.unknown", {{"code", "zzz"}}));
  EXPECT_EQ(count->lines().size(), 1u);
  // The level with the scanned SKU among several: a new line on top; the note is cleared.
  test::run(count->scan(QStringLiteral("abc-1")));
  ASSERT_EQ(count->lines().size(), 2u);
  EXPECT_EQ(count->lines()[0].sku, QStringLiteral("ABC-1"));
  EXPECT_TRUE(count->note().isEmpty());
  EXPECT_EQ(count->units(), 4);

  // − to nothing removes the line; the last line gone, nothing can be saved.
  count->plus(QStringLiteral("v2"));
  count->minus(QStringLiteral("v2"));
  EXPECT_EQ(count->lines()[0].counted, 1);
  count->minus(QStringLiteral("v2"));
  count->minus(QStringLiteral("v1"));
  count->minus(QStringLiteral("v1"));
  EXPECT_EQ(count->lines()[0].counted, 1);
  EXPECT_TRUE(count->canSave());
  count->minus(QStringLiteral("v1"));
  EXPECT_TRUE(count->lines().empty());
  EXPECT_FALSE(count->canSave());
}

TEST(StockModel, SavesAScanCountWithOneNotice) {
  StockRig rig;
  rig.service.onSequence(
      "GET", "/api/v1/app/inventory",
      {FakeAnswer::json(pageOf({stockLevel("v1", "A", 1)})), FakeAnswer::json(pageOf({stockLevel("v2", "B", 1)})),
       FakeAnswer::json({{"message", "Service busy"}, {"statusCode", 503}}, 503)});
  rig.service.onSequence("POST", "/api/v1/app/inventory/count",
                         {FakeAnswer::json({{"message", "Try again"}, {"statusCode", 400}}, 400),
                          FakeAnswer::json({{"counted", 3},
                                            {"changed", 1},
                                            {"skipped",
                                             {{{"variantId", "v1"}, {"reason", "serials"}},
                                              {{"variantId", "v2"}, {"reason", "serials"}},
                                              {{"variantId", "v3"}, {"reason", "reserved"}}}}})});
  auto* count = new ScanCount(rig.deps(), QStringLiteral("loc-1"), &rig.owner);
  const PosStrings s = t(count);
  test::run(count->scan(QStringLiteral("A")));
  test::run(count->scan(QStringLiteral("B")));
  test::run(count->scan(QStringLiteral("A")));
  // A failed look-up counts nothing and shows the problem.
  test::run(count->scan(QStringLiteral("C")));
  ASSERT_TRUE(count->problem());
  EXPECT_EQ(count->units(), 3);

  // Refused: the lines stay for another try.
  EXPECT_FALSE(test::run(count->save()));
  EXPECT_EQ(count->lines().size(), 2u);
  EXPECT_EQ(count->problem()->message(), QStringLiteral("Try again"));
  EXPECT_TRUE(test::run(count->save()));
  const std::vector<test::FakeRequest> posts = rig.sent("POST");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(Json::parse(posts[1].body),
            Json({{"locationId", "loc-1"},
                  {"lines", {{{"variantId", "v2"}, {"counted", 1}}, {{"variantId", "v1"}, {"counted", 2}}}},
                  {"reason", s("stock.reasonScan").toStdString()}}));
  ASSERT_EQ(rig.feedback.toasts.size(), 1u);
  EXPECT_EQ(rig.feedback.toasts[0].message, s("stock.countSaved", {{"counted", 3}, {"changed", 1}}) + u' ' +
                                                s("stock.skippedSerials", {{"count", 2}}) + u' ' +
                                                s("stock.skipped", {{"count", 1}}));
  EXPECT_EQ(rig.feedback.toasts[0].tone, ToastTone::bad);
  EXPECT_EQ(rig.invalidator.names, std::vector<std::string>{"stockPageProvider"});
  const api::CountManyResultDto clean =
      api::CountManyResultDto::fromJson({{"counted", 2}, {"changed", 0}, {"skipped", Json::array()}});
  EXPECT_EQ(scanCountNotice(s, clean).tone, ToastTone::good);
  EXPECT_EQ(scanCountNotice(s, clean).text, s("stock.countSaved", {{"counted", 2}, {"changed", 0}}));
}

}  // namespace
}  // namespace ivrelt
