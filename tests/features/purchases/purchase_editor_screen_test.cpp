// The purchase order editor over the fake service: the live search with held answers, one
// creation key per opening over failed presses, a draft's update and placing sent again after a
// failed placing, and nothing asked without the right.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <future>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/row_list.h"
#include "features/purchases/model/purchase_editor_model.h"
#include "features/purchases/ui/purchase_editor_screen.h"
#include "purchases_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

constexpr char kEditorSuppliers[] = "/api/v1/app/pos/suppliers";
constexpr char kEditorLocations[] = "/api/v1/app/inventory/locations";
constexpr char kEditorBarcodes[] = "/api/v1/app/pos/barcodes";
constexpr char kEditorCreate[] = "/api/v1/app/pos/purchases";

// The one active supplier becomes the form's default, so the tests can place an order without
// choosing a supplier. They wait for a count of 1 in the box to know that this list has arrived.
Json editorSuppliersPage() {
  return Json{{"data", Json::array({Json{{"id", "sup-1"},
                                         {"name", "Rahim Traders"},
                                         {"balance", "0.00"},
                                         {"isActive", true},
                                         {"purchaseCount", 3},
                                         {"createdAt", "2026-11-01T04:00:00.000Z"}}})},
              {"total", 1},
              {"page", 1},
              {"limit", 100}};
}

// A single active location likewise fills in the form's location by default; "loc-1" is the id
// expected in the creation body.
Json editorLocations() {
  return Json::array({Json{{"id", "loc-1"},
                           {"name", "Main shop"},
                           {"code", "MAIN"},
                           {"isDefault", true},
                           {"isActive", true},
                           {"fulfillsOnlineOrders", true},
                           {"variantCount", 10}}});
}

// The other ids derive from the variant: "v-tea" gives product "p-v-tea" and SKU "SKU-v-tea". Rows
// of different variants therefore differ in each id, even when their names are alike.
Json editorResult(const std::string& variant, const std::string& name) {
  return Json{{"variantId", variant},    {"productId", "p-" + variant}, {"productName", name},
              {"sku", "SKU-" + variant}, {"price", "120.00"},           {"barcode", "890" + variant}};
}

// The total is fixed at 1, so it fits only a list of one row, which is what the tests pass.
Json editorResults(Json rows) {
  return Json{{"data", std::move(rows)}, {"total", 1}, {"page", 1}, {"limit", 10}, {"missing", 0}};
}

// An answer that waits until the test lets it go (at most a few seconds, so nothing hangs).
struct HeldAnswer {
  // Must stay declared before the future below: members are initialised in declaration order, and
  // the future is taken from this promise.
  std::promise<void> gate;
  // A shared future can be waited on by more than one request, while get_future may be called only
  // once on a promise.
  std::shared_future<void> opened = gate.get_future().share();
  // Call this once per held answer; a second set_value on the same promise throws.
  void release() { gate.set_value(); }
};

// The supplier and location answers are registered in the constructor, before a screen exists, so
// a test adds its own answers and then calls open().
struct EditorRig {
  explicit EditorRig(std::vector<std::string> permissions = test::kBuyer) : rig(std::move(permissions)) {
    rig.rig.service.on("GET", kEditorSuppliers, FakeAnswer::json(editorSuppliersPage()));
    rig.rig.service.on("GET", kEditorLocations, FakeAnswer::json(editorLocations()));
  }
  // No draft id means a new order; with one, the screen loads that draft. The window is the
  // screen's parent, and the callback holds this rig's address, so the rig must stay in place
  // while the screen lives.
  PurchaseEditorScreen* open(std::optional<QString> draftId = std::nullopt) {
    ProviderContainer& c = rig.start();
    auto* screen = new PurchaseEditorScreen(
        c, std::move(draftId), std::nullopt, [this](const QString& to) { opened.push_back(to); }, &rig.window);
    screen->resize(rig.window.size());
    rig.window.show();
    return screen;
  }
  test::PurchasesRig rig;
  // Paths the screen asked to open, in order. It stays empty as long as no save has succeeded,
  // which the tests use to tell a failed press from a finished one.
  std::vector<QString> opened;
};

TEST(PurchaseEditorScreenTest, AnOlderSearchAnsweredLateIsNotShownAndOneLetterSendsNothing) {
  EditorRig e;
  // Shared with the handler, so the gate stays alive for as long as the service may still be
  // waiting on it.
  auto held = std::make_shared<HeldAnswer>();
  e.rig.rig.service.on("GET", kEditorBarcodes, [held](const FakeRequest& r) {
    // The "&" belongs to the match: without it, "q=tea&" would start with the same text and be
    // held back too.
    if (r.query.rfind("q=te&", 0) == 0) {
      held->opened.wait_for(std::chrono::seconds(5));
      return FakeAnswer::json(editorResults(Json::array({editorResult("v-old", "Teapot")})));
    }
    return FakeAnswer::json(editorResults(Json::array({editorResult("v-tea", "Tea 500g")})));
  });
  PurchaseEditorScreen* screen = e.open();
  ASSERT_TRUE(spinUntil([&] { return screen->supplierBox()->count() == 1; }));
  QLineEdit* search = screen->searchField();
  QTest::keyClicks(search, QStringLiteral("t"));
  QTest::keyClicks(search, QStringLiteral("e"));
  // The request for "te" must be on its way before the next letter is typed; otherwise there might
  // be no older search left to answer late.
  ASSERT_TRUE(spinUntil([&] { return e.rig.requests("GET", kEditorBarcodes).size() == 1; }));
  QTest::keyClicks(search, QStringLiteral("a"));
  ASSERT_TRUE(spinUntil([&] { return screen->resultRows()->count() == 1; }));
  // Released only after the row of "tea" is shown, which fixes the order: the newer answer first,
  // the older one second.
  held->release();
  // The late answer of "te" came and went: still the one of "tea".
  ASSERT_TRUE(spinUntil([&] { return screen->model()->searchesAnswered() == 2; }));
  ASSERT_EQ(screen->model()->results().size(), 1u);
  EXPECT_EQ(screen->model()->results()[0].variantId, QStringLiteral("v-tea"));
  EXPECT_EQ(e.rig.requests("GET", kEditorBarcodes)[0].query, "q=te&page=1&limit=10&sortOrder=desc");

  // One letter clears and sends nothing: the next request the service sees is the one of "xy".
  search->setText(QStringLiteral("x"));
  // Checked without waiting, since the rows must go at the edit itself and not when some answer
  // arrives.
  EXPECT_TRUE(screen->model()->results().empty());
  EXPECT_EQ(screen->resultRows()->count(), 0);
  search->setText(QStringLiteral("xy"));
  // The third request after "te" and "tea". Had the single "x" been sent, it would stand in this
  // place and the query check below would fail.
  ASSERT_TRUE(spinUntil([&] { return e.rig.requests("GET", kEditorBarcodes).size() == 3; }));
  EXPECT_EQ(e.rig.requests("GET", kEditorBarcodes)[2].query, "q=xy&page=1&limit=10&sortOrder=desc");
}

TEST(PurchaseEditorScreenTest, ACreationKeepsItsKeyOverFailedPressesAndANewOpeningMakesANewOne) {
  EditorRig e;
  e.rig.rig.service.on("GET", kEditorBarcodes,
                       FakeAnswer::json(editorResults(Json::array({editorResult("v-tea", "Tea 500g")}))));
  e.rig.rig.service.onSequence(
      "POST", kEditorCreate,
      {FakeAnswer::json(Json{{"message", "Busy"}}, 503), FakeAnswer::json(Json{{"message", "Busy"}}, 503),
       FakeAnswer::json(test::poDetailJson(Json{{"id", "po-9"}, {"status", "ORDERED"}}))});
  PurchaseEditorScreen* screen = e.open();
  // Both lists must be in, because the form cannot be saved without a supplier and a location, and
  // their defaults come from these lists.
  ASSERT_TRUE(spinUntil([&] { return screen->supplierBox()->count() == 1 && screen->locationBox()->count() == 1; }));
  QTest::keyClicks(screen->searchField(), QStringLiteral("tea"));
  ASSERT_TRUE(spinUntil([&] { return screen->resultRows()->count() == 1; }));
  // Choosing a result adds a line with a quantity of 1, as the body below shows.
  screen->model()->choose(screen->model()->results()[0]);
  ASSERT_EQ(screen->model()->form().lines.size(), 1u);
  // The line is addressed by its key, which for a line added from the search is the variant's id.
  screen->model()->setCost(QStringLiteral("v-tea"), QStringLiteral("12.5"));
  BusyButton* place = screen->placeButton();
  ASSERT_TRUE(spinUntil([&] { return place->isEnabled(); }));
  for (std::size_t press = 1; press <= 3; ++press) {
    place->click();
    // Each round waits for its own request and for the button to be free, since a click on a busy
    // button would send nothing and the count would never reach the next number.
    ASSERT_TRUE(spinUntil([&] { return e.rig.requests("POST", kEditorCreate).size() == press && !place->busy(); }));
  }
  ASSERT_TRUE(spinUntil([&] { return !e.opened.empty(); }));
  EXPECT_EQ(e.opened, (std::vector<QString>{QStringLiteral("/shop/purchases/po-9")}));
  const std::vector<FakeRequest> posts = e.rig.requests("POST", kEditorCreate);
  const std::string key = posts[0].header("idempotency-key").value_or("");
  EXPECT_EQ(key.rfind("po-create-", 0), 0u);
  for (const FakeRequest& post : posts) {
    // The header is compared as an optional, so a request without a key would fail here too.
    EXPECT_EQ(post.header("idempotency-key"), key);
    EXPECT_EQ(post.body, posts[0].body);
  }
  // The typed "12.5" is sent as a number, and the fields must appear in exactly this order because
  // the raw text is compared.
  EXPECT_EQ(
      posts[0].body,
      R"({"supplierId":"sup-1","locationId":"loc-1","items":[{"variantId":"v-tea","quantity":1,"unitCost":12.5}],)"
      R"("placeNow":true})");

  // Built directly on the running container, since open() would start the rig a second time.
  auto* again = new PurchaseEditorScreen(*e.rig.rig.container, std::nullopt, std::nullopt, {}, &e.rig.window);
  EXPECT_NE(again->model()->createKey().toStdString(), key);
}

TEST(PurchaseEditorScreenTest, AFailedPlacingSendsTheUpdateAndThePlacingAgain) {
  EditorRig e;
  // The second item is given the variant of the first, and its cost "10" equals "10.00" in value
  // though not in text. The editor must merge the two into one line: 2 + 3 = 5.
  const Json draft = test::poDetailJson(
      Json{{"status", "DRAFT"},
           {"supplier", test::poRefJson("sup-1", "Rahim Traders")},
           {"expectedAt", "2026-12-12T18:00:00.000Z"},
           {"items", Json::array({test::poItemJson("it-1", 2, 0, 0, "10.00"),
                                  test::poItemJson("it-2", 3, 0, 0, "10", false, Json{{"variantId", "v-it-1"}})})}});
  e.rig.rig.service.on("GET", test::kPoPath, FakeAnswer::json(draft));
  e.rig.rig.service.on("PATCH", test::kPoPath, FakeAnswer::json(draft));
  e.rig.rig.service.onSequence("POST", std::string(test::kPoPath) + "/place",
                               {FakeAnswer::json(Json{{"message", "Busy"}}, 503),
                                FakeAnswer::json(test::poMerge(draft, Json{{"status", "ORDERED"}}))});
  PurchaseEditorScreen* screen = e.open(QStringLiteral("po-1"));
  ASSERT_TRUE(spinUntil([&] { return screen->model()->loaded() && screen->placeButton()->isEnabled(); }));
  // Two lines of one variant at one cost are one line of 5.
  ASSERT_EQ(screen->model()->form().lines.size(), 1u);
  EXPECT_EQ(screen->model()->form().lines[0].quantity, QStringLiteral("5"));
  // 18:00 UTC on 12 December is midnight in the shop's time, six hours ahead, so the day shown is
  // the 13th.
  EXPECT_EQ(screen->expectedButton()->text(), QStringLiteral("13 Dec"));
  screen->clearExpectedButton()->click();
  BusyButton* place = screen->placeButton();
  place->click();
  ASSERT_TRUE(spinUntil(
      [&] { return e.rig.requests("POST", std::string(test::kPoPath) + "/place").size() == 1 && !place->busy(); }));
  // The update went through but the placing did not, so the screen must stay open for another
  // press.
  EXPECT_TRUE(e.opened.empty());
  place->click();
  ASSERT_TRUE(spinUntil([&] { return !e.opened.empty(); }));
  const std::vector<FakeRequest> updates = e.rig.requests("PATCH", test::kPoPath);
  // Each press sends the update again before the placing is repeated, so two presses make two
  // updates and two placings.
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(e.rig.requests("POST", std::string(test::kPoPath) + "/place").size(), 2u);
  // The field has to be present with null. Leaving it out would not tell the service that the day
  // was cleared.
  EXPECT_EQ(Json::parse(updates[1].body)["expectedAt"], Json(nullptr)) << "a cleared day clears it on the service";
  EXPECT_EQ(Json::parse(updates[1].body)["items"].size(), 1u);
  EXPECT_EQ(e.opened, (std::vector<QString>{QStringLiteral("/shop/purchases/po-1")}));
}

TEST(PurchaseEditorScreenTest, WithoutTheRightItShowsTheForbiddenStateAndAsksNothing) {
  EditorRig e({"shop.read"});
  PurchaseEditorScreen* screen = e.open(QStringLiteral("po-1"));
  // The cast gives both sides of the comparison the same pointer type.
  ASSERT_TRUE(spinUntil([&] { return screen->shownPart() == static_cast<QWidget*>(screen->forbidden()); }));
  // A request sent after the screen stood: whatever the screen asked would have gone before it.
  const std::shared_ptr<api::AppPosClient> client = e.rig.rig.container->read(posApiProvider);
  // The client is a parameter and not a capture: the lambda object is gone after this statement,
  // while parameters are copied into the coroutine's frame and live until it ends.
  runDetached([](std::shared_ptr<api::AppPosClient> pos) -> QCoro::Task<> {
    try {
      (void)co_await apiCall(pos->appShopPurchase(QStringLiteral("sentinel")));
    } catch (const ApiProblem&) {
    }
  }(client));
  // Only the arrival of the request matters. Its answer may well be a problem, which the coroutine
  // swallows.
  ASSERT_TRUE(spinUntil([&] { return !e.rig.requests("GET", "/api/v1/app/pos/purchases/sentinel").empty(); }));
  for (const FakeRequest& r : e.rig.rig.service.requests()) {
    if (r.path == "/api/v1/app/pos/purchases/sentinel") continue;
    SCOPED_TRACE(r.method + " " + r.path);
    EXPECT_EQ(r.path.find("/api/v1/app/pos/"), std::string::npos);
    // The locations lie under the inventory path, so the check for the point of sale paths above
    // would not catch them.
    EXPECT_NE(r.path, kEditorLocations);
  }
}

}  // namespace
}  // namespace ivrelt
