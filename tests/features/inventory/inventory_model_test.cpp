// Stock control without widgets: the list's query from a link and its changes, what each query
// sends and caches, the refresh every stock write runs, the texts and tones of rows and
// movements, the adjustment's sign, the panel's level and threshold answer, and the adjustment
// against the fake service.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_rows.h"
#include "features/inventory/model/stock_writes.h"
#include "features/products/public/products_providers.h"
#include "inventory_fixtures.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::LevelSpec;
using test::spinUntil;

// Shared by the tests below, which compare the English wording.
const PosStrings kEn(QStringLiteral("en"));

// Splits a request's query into decoded key=value strings and keeps their order, so a comparison
// also fixes the order in which parameters are sent. A parameter without a value stays visible as
// "locationId=".
std::vector<std::string> invQueryOf(const FakeRequest& r) {
  std::vector<std::string> out;
  for (const auto& [key, value] : QUrlQuery(QString::fromStdString(r.query)).queryItems(QUrl::FullyDecoded)) {
    out.push_back((key + QLatin1Char('=') + value).toStdString());
  }
  return out;
}

// Records what a refresh marks, in order, instead of refreshing. A product detail also gets its
// product id in brackets, because the name alone would not show which product was meant.
struct RecordedInvalidations final : Invalidator {
  void invalidate(const ProviderHandle& provider) override {
    std::string name = provider.name();
    // Compares the definition part of the key and not the argument, so a provider made with an
    // empty id is enough to recognise the detail of any product. The check has to come before
    // argOf, which reads the argument as a QString and would be wrong for a provider with another
    // argument type.
    if (provider.key().def == productDetailProvider(QString()).key().def) {
      name += "(" + state_detail::argOf<QString>(provider.key().arg.get()).toStdString() + ")";
    }
    names.push_back(name);
  }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name()); }
  std::vector<std::string> names;
};

// First reads queries from link parameters, then changes one on page 3 and checks which parts
// survive. A filter change returns to page 1, since the old page number means nothing in a
// different result list.
TEST(InventoryQuery, ReadsALinkAsGivenAndEveryChangeButThePageStartsAgain) {
  struct Case {
    const char* name;
    QMap<QString, QString> params;
    StockView view;
    std::optional<QString> location;
    QString q;
    bool filtered;
  };
  // Values are taken literally: "LOW" falls back to the view of all stock, and the blanks around "
  // tee " are kept. An empty location parameter is still a location, so it counts as a filter,
  // while a missing one does not.
  const Case cases[] = {
      {"no parameters", {}, StockView::all, std::nullopt, {}, false},
      {"low", {{"stock", "low"}}, StockView::low, std::nullopt, {}, true},
      {"out", {{"stock", "out"}}, StockView::out, std::nullopt, {}, true},
      {"capitals are not a view", {{"stock", "LOW"}}, StockView::all, std::nullopt, {}, false},
      {"an empty location is an id", {{"location", ""}}, StockView::all, QString(""), {}, true},
      {"the search as given", {{"q", " tee "}}, StockView::all, std::nullopt, QStringLiteral(" tee "), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InventoryQuery query = InventoryQuery::fromUri(c.params);
    EXPECT_EQ(query.view, c.view);
    // An optional holding an empty string is not equal to an empty optional, so this tells an
    // empty location id from no location at all.
    EXPECT_EQ(query.locationId, c.location);
    EXPECT_EQ(query.locationId.has_value(), c.location.has_value());
    EXPECT_EQ(query.q, c.q);
    EXPECT_EQ(query.page, 1);
    EXPECT_EQ(query.filtered(), c.filtered);
  }

  InventoryQuery at3 = InventoryQuery::fromUri({{"stock", "low"}, {"location", "loc-2"}, {"q", "tee"}});
  at3 = at3.copyWith({.page = 3});
  EXPECT_EQ(at3.page, 3);
  EXPECT_EQ(at3.view, StockView::low) << "a page change keeps the filters";
  const InventoryQuery searched = at3.copyWith({.q = QStringLiteral("shirt")});
  EXPECT_EQ(searched.page, 1);
  EXPECT_EQ(searched.locationId, QStringLiteral("loc-2"));
  // The location change is passed as a function that returns an optional. That leaves room for
  // three cases: no function keeps the location, a returned id replaces it and a returned nullopt
  // clears it. A plain optional could not tell the first case from the last.
  const InventoryQuery everywhere = at3.copyWith({.locationId = [] { return std::optional<QString>(); }});
  EXPECT_FALSE(everywhere.locationId.has_value()) << "the location can become none";
  EXPECT_EQ(everywhere.page, 1);
  EXPECT_EQ(everywhere.q, QStringLiteral("tee"));
  const InventoryQuery out = at3.copyWith({.view = StockView::out});
  EXPECT_EQ(out.page, 1);
  EXPECT_EQ(out.q, QStringLiteral("tee"));
  // at3 is on page 3 and copyWith without a page gives page 1, so the two differ although no
  // filter changed. A caller that wants to stay on its page has to pass it.
  EXPECT_NE(at3, at3.copyWith({})) << "no change at all still goes back to page 1";
}

// Listens to the stock page under several queries and checks the exact parameters of the request
// behind each, then reads an earlier one again to show that it is still cached.
TEST(StockPages, EachViewSendsItsOwnFlagAndEachPageIsAnEntryOfItsOwn) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/inventory",
                 FakeAnswer::json(test::stockPage({test::levelJson({}), test::levelJson({.variant = "v-2"})})));
  rig.startSignedIn({"s-1"});
  ProviderContainer& c = *rig.container;
  struct Case {
    const char* name;
    InventoryQuery query;
    std::vector<std::string> sent;
  };
  // The expected lists are compared in full, so a flag sent by mistake would fail as well as a
  // missing one. The last two rows differ in nothing but the page and still need a request each,
  // which shows that the page is part of the cache key.
  const Case cases[] = {
      {"all sends neither flag", {}, {"page=1", "limit=50", "sortOrder=desc"}},
      {"low", {.view = StockView::low}, {"lowStockOnly=true", "page=1", "limit=50", "sortOrder=desc"}},
      {"out", {.view = StockView::out}, {"outOfStockOnly=true", "page=1", "limit=50", "sortOrder=desc"}},
      {"an empty location is sent empty",
       {.locationId = QString("")},
       {"locationId=", "page=1", "limit=50", "sortOrder=desc"}},
      {"search and page 2", {.q = QStringLiteral("tee"), .page = 2}, {"q=tee", "page=2", "limit=50", "sortOrder=desc"}},
      {"only the page differs", {.q = QStringLiteral("tee")}, {"q=tee", "page=1", "limit=50", "sortOrder=desc"}},
  };
  std::vector<Subscription> kept;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const size_t before = rig.service.requests().size();
    // The subscriptions are collected so that none ends during the loop; a row's request then
    // comes from its own new entry and not from an earlier one being loaded again.
    kept.push_back(c.listen(
        stockPageProvider(row.query), [](const auto&) {}, true));
    ASSERT_TRUE(spinUntil([&] { return c.read(stockPageProvider(row.query)).valueOrPrevious() != nullptr; }));
    // Exactly one more request than before the listen. The reads inside the wait must not start
    // another.
    ASSERT_EQ(rig.service.requests().size(), before + 1) << "one entry, one request";
    EXPECT_EQ(invQueryOf(rig.service.requests().back()), row.sent);
  }
  // Kept while nobody watches: an earlier query answers at once.
  kept.clear();
  // All subscriptions are gone by now. The default query is the one from the first row, so a value
  // without a further request means that its entry outlived its last listener.
  const size_t before = rig.service.requests().size();
  EXPECT_NE(c.read(stockPageProvider({})).valueOrPrevious(), nullptr);
  EXPECT_EQ(rig.service.requests().size(), before);
}

// Compares the whole list of names, so a missing view, an extra one or a changed order would fail.
// The refresh is run once without a product id and once with p-9.
TEST(StockRefresh, MarksTheStockViewsThenTheHomeAndProductViewsAndTheCounterInOrder) {
  const std::vector<std::string> common{"inventoryStockPageProvider", "inventorySummaryProvider",
                                        "inventoryMovementsProvider", "homeProvider",
                                        "productsPageProvider",       "productStatsProvider"};
  RecordedInvalidations without;
  invalidateStock(without);
  // The first entry, inventoryStockPageProvider, and the last, stockPageProvider, are two
  // different names. The last is added apart from the common ones because the product detail, when
  // there is one, comes before it.
  std::vector<std::string> want = common;
  want.push_back("stockPageProvider");
  EXPECT_EQ(without.names, want) << "no product detail without an id";

  RecordedInvalidations with;
  invalidateStock(with, QStringLiteral("p-9"));
  want = common;
  want.push_back("productDetailProvider(p-9)");
  want.push_back("stockPageProvider");
  EXPECT_EQ(with.names, want);
}

// Checks the wording and tones of the stock texts in four parts: movement labels, row titles, the
// badge for available stock and the line built from a movement.
TEST(StockTexts, MovementsRowTitlesAndTheAvailableBadge) {
  struct Label {
    const char* code;
    const char* want;
  };
  // Known codes match in capitals only. Anything else is shown in lower case with its underscores
  // as spaces, so FOO_BAR reads "foo bar", and "sale" stays as it is instead of becoming "Sold".
  const Label labels[] = {
      {"PURCHASE", "Received"},
      {"RETURN", "Returned"},
      {"DAMAGE", "Damaged"},
      {"ADJUSTMENT", "Correction"},
      {"SALE", "Sold"},
      {"TRANSFER_IN", "Moved in"},
      {"TRANSFER_OUT", "Moved out"},
      {"RESERVATION", "Reserved for an order"},
      {"RELEASE", "Released"},
      {"FOO_BAR", "foo bar"},
      {"sale", "sale"},
      {"transfer_in", "transfer in"},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.code);
    EXPECT_EQ(movementLabel(kEn, QString::fromLatin1(l.code)), QString::fromUtf8(l.want));
  }

  struct Title {
    const char* name;
    Json level;
    const char* want;
  };
  // The key is removed here and set to an empty string in the next level. Both have to give the
  // product name alone, without a dangling dash.
  Json noVariant = test::levelJson({});
  noVariant.erase("variantName");
  Json emptyVariant = test::levelJson({.variantName = ""});
  const Title titles[] = {
      {"with a variant", test::levelJson({}), "Cotton tee — Blue / M"},
      {"without a variant", noVariant, "Cotton tee"},
      {"an empty variant name", emptyVariant, "Cotton tee"},
      {"no product name", test::levelJson({.name = ""}), "Blue / M"},
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(stockRowTitle(api::StockLevelDto::fromJson(t.level)), QString::fromUtf8(t.want));
  }

  struct Badge {
    const char* name;
    LevelSpec given;
    StockBadge want;
    Tone panel;
  };
  // The badge looks at tracking first, then at nothing left, then at the low flag. The tone for
  // the panel does not look at tracking, so the untracked level with 0 left is neutral as a badge
  // but bad in the panel. One on hand with three reserved leaves -2, which is shown as "Out" and
  // not as a number.
  const Badge badges[] = {
      {"not tracked wins over out",
       {.quantity = 0, .tracked = false, .low = true},
       {"Not tracked", Tone::neutral},
       Tone::bad},
      {"out wins over low", {.quantity = 0, .low = true}, {"Out", Tone::bad}, Tone::bad},
      {"below zero is out", {.quantity = 1, .reserved = 3}, {"Out", Tone::bad}, Tone::bad},
      {"low", {.quantity = 3, .low = true}, {"3", Tone::warn}, Tone::warn},
      {"in stock", {.quantity = 12}, {"12", Tone::good}, Tone::good},
  };
  for (const Badge& b : badges) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(availableBadge(kEn, test::level(b.given)), b.want);
    EXPECT_EQ(availableTone(test::level(b.given)), b.panel);
  }

  // The time is given in UTC, and 08:07 becomes 14:07 at six hours ahead. quantityAfter arrives as
  // 7.0 and has to be shown as 7, without decimals.
  api::MovementDto move = api::MovementDto::fromJson(Json{{"id", "m-1"},
                                                          {"type", "DAMAGE"},
                                                          {"quantity", -2},
                                                          {"quantityAfter", 7.0},
                                                          {"variantId", "v-1"},
                                                          {"sku", "S"},
                                                          {"createdAt", "2025-03-05T08:07:00.000Z"},
                                                          {"reason", "Torn"},
                                                          {"createdByName", "Rahim"}});
  MovementLine line = movementLine(kEn, move, QStringLiteral("BDT"));
  EXPECT_EQ(line.quantity, QStringLiteral("-2"));
  EXPECT_TRUE(line.negative);
  EXPECT_EQ(line.after, QStringLiteral("→ 7"));
  EXPECT_EQ(line.meta, QStringLiteral("05/03/2025, 14:07 · Rahim · Torn")) << "on the shop's clock";
  EXPECT_FALSE(line.boughtAt.has_value());
  // The same movement is reused with other quantities to check the sign: 0 has none and is not
  // negative, and 4 gets a plus.
  move.quantity = 0;
  line = movementLine(kEn, move, QStringLiteral("BDT"));
  EXPECT_EQ(line.quantity, QStringLiteral("0"));
  EXPECT_FALSE(line.negative);
  move.quantity = 4;
  EXPECT_EQ(movementLine(kEn, move, QStringLiteral("BDT")).quantity, QStringLiteral("+4"));
}

// Checks the list view for a page that is loaded, reloading, failed or empty, and then the summary
// cards above it.
TEST(StockList, FooterPagerEmptyTextsAndAHeldPageThroughAFailedReload) {
  // The page holds one row but its meta says 57 in total on page 2 of 3, so a footer that counted
  // the rows would show.
  const api::GetApiV1AppInventoryResponse paged =
      api::GetApiV1AppInventoryResponse::fromJson(test::stockPage({test::levelJson({})}, 2, 57, 3));
  AsyncValue<api::GetApiV1AppInventoryResponse> value = AsyncValue<api::GetApiV1AppInventoryResponse>::data(paged);
  ListFrameView view = inventoryListView(kEn, {}, {.page = &value});
  EXPECT_EQ(view.state, PageState::content);
  EXPECT_EQ(view.footer, QStringLiteral("57 lines")) << "the meta's total";
  EXPECT_EQ(view.page, 2);
  EXPECT_EQ(view.pages, 3);

  // toError and toLoading start from a value that has data and keep it, so the view stays on
  // content. The failure further down is made from nothing and has no page to fall back on, so it
  // is the one that shows the failed state.
  const AsyncValue<api::GetApiV1AppInventoryResponse> failed =
      value.toError(std::make_exception_ptr(ApiProblem(ApiProblemKind::network)));
  EXPECT_EQ(inventoryListView(kEn, {}, {.page = &failed}).state, PageState::content) << "the held page stays";
  const AsyncValue<api::GetApiV1AppInventoryResponse> reloading = value.toLoading();
  EXPECT_EQ(inventoryListView(kEn, {}, {.page = &reloading}).state, PageState::content);
  const AsyncValue<api::GetApiV1AppInventoryResponse> firstFailed =
      AsyncValue<api::GetApiV1AppInventoryResponse>::failure(
          std::make_exception_ptr(ApiProblem(ApiProblemKind::network)));
  EXPECT_EQ(inventoryListView(kEn, {}, {.page = &firstFailed}).state, PageState::failed);

  // An answer with rows and no meta falls back to the row count, 2, and to page 1 of 1.
  const AsyncValue<api::GetApiV1AppInventoryResponse> bare =
      AsyncValue<api::GetApiV1AppInventoryResponse>::data(api::GetApiV1AppInventoryResponse::fromJson(
          Json{{"data", Json::array({test::levelJson({}), test::levelJson({.variant = "v-2"})})}}));
  view = inventoryListView(kEn, {}, {.page = &bare});
  EXPECT_EQ(view.footer, QStringLiteral("2 lines")) << "the row count without a meta";
  EXPECT_EQ(view.page, 1);
  EXPECT_EQ(view.pages, 1);

  // An empty object has neither rows nor meta and parses to an empty page. The text depends on the
  // query: without a filter there is no stock yet, with one there are simply no matches.
  const AsyncValue<api::GetApiV1AppInventoryResponse> none =
      AsyncValue<api::GetApiV1AppInventoryResponse>::data(api::GetApiV1AppInventoryResponse::fromJson(Json::object()));
  view = inventoryListView(kEn, {}, {.page = &none});
  EXPECT_EQ(view.state, PageState::empty);
  EXPECT_EQ(view.emptyTitle, QStringLiteral("No stock yet"));
  view = inventoryListView(kEn, {.view = StockView::low}, {.page = &none});
  EXPECT_EQ(view.emptyTitle, QStringLiteral("No matches"));
  EXPECT_FALSE(view.emptyBody.has_value());

  // Figures: a dash for each while there is none; cards 1 to 3 keep search and location.
  std::optional<InventoryQuery> chosen;
  // Starts on page 4 with a search and a location, so that the tap below can show what a card
  // keeps and what it resets.
  const InventoryQuery query{.q = QStringLiteral("tee"), .locationId = QStringLiteral("loc-2"), .page = 4};
  // A null summary still gives all six cards, with a dash as the value, so the row of cards does
  // not change its size when the figures arrive.
  std::vector<ListStat> cards = summaryCards(kEn, nullptr, QStringLiteral("BDT"), query, {});
  ASSERT_EQ(cards.size(), 6u);
  for (const ListStat& card : cards) EXPECT_EQ(card.value, QStringLiteral("—"));
  const api::InventorySummaryDto summary = api::InventorySummaryDto::fromJson(test::summaryJson());
  cards = summaryCards(kEn, &summary, QStringLiteral("BDT"), query, [&](const InventoryQuery& next) { chosen = next; });
  // The 7 is the summary's low stock figure. The hint on the last card sets the 30 valued variants
  // against the 40 tracked ones.
  EXPECT_EQ(cards[1].value, QStringLiteral("7"));
  EXPECT_EQ(cards[5].hint, QStringLiteral("Cost known for 30 of 40 variants"));
  EXPECT_FALSE(cards[3].onTap) << "on hand leads nowhere";
  // Tapping the third card hands the callback a query for stock that is out. The search and
  // location come from the query above, while page 4 is gone: the expected query leaves the page
  // at its default.
  cards[2].onTap();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (InventoryQuery{
                         .q = QStringLiteral("tee"), .view = StockView::out, .locationId = QStringLiteral("loc-2")}));
}

// Checks how an adjustment turns the typed number into a signed one, how the step buttons stop at
// the ends of the range, and what the request carries.
TEST(StockAdjustForm, TheSignFollowsTheKindAndTheStepStaysInRange) {
  using T = api::AdjustStockDtoType;
  struct Case {
    T type;
    bool remove;
    const char* typed;
    int want;
  };
  // The remove switch matters for an adjustment alone. A purchase of 2 stays 2 and a return of 4
  // stays 4 even with it on, and damage of 3 is -3 either way. An empty field and "000" both give
  // 0, which can't be saved.
  const Case cases[] = {
      {T::purchase, false, "1", 1},   {T::purchase, true, "2", 2},  {T::valueReturn, true, "4", 4},
      {T::damage, false, "3", -3},    {T::damage, true, "3", -3},   {T::adjustment, true, "2", -2},
      {T::adjustment, false, "2", 2}, {T::adjustment, true, "", 0}, {T::purchase, false, "000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.toString().toStdString() + (c.remove ? " remove " : " add ") + c.typed);
    AdjustForm form{.type = c.type, .remove = c.remove, .quantity = QString::fromLatin1(c.typed)};
    EXPECT_EQ(form.signedQuantity(), c.want);
    EXPECT_EQ(form.canSave(), c.want != 0);
  }
  AdjustForm form;
  // At 99999 a step up changes nothing, and at 0 a step down changes nothing, so stepping can't
  // leave the range of the five digit field or turn the number negative.
  form.quantity = QStringLiteral("99999");
  form.step(1);
  EXPECT_EQ(form.quantity, QStringLiteral("99999"));
  form.quantity = QStringLiteral("0");
  form.step(-1);
  EXPECT_EQ(form.quantity, QStringLiteral("0"));
  // The Bengali digit and the x are dropped first and the length is cut afterwards: 13456789
  // remains and its first five digits are kept. Cutting first would leave fewer.
  EXPECT_EQ(digitsOnly(QStringLiteral("1২3x456789"), kAdjustDigits), QStringLiteral("13456"))
      << "Bengali digits are not folded";

  // What goes out: the signed quantity, no reason for blanks.
  form = AdjustForm{.type = T::damage, .quantity = QStringLiteral("3"), .reason = QStringLiteral("   ")};
  const Json body = Json::parse(form.request(test::level({})).body.toStdString());
  EXPECT_EQ(body, (Json{{"variantId", "v-1"}, {"quantity", -3}, {"type", "DAMAGE"}, {"locationId", "loc-1"}}));
  // 2 in stock less 3 damaged gives -1. The preview is not held at zero, so the shortfall can be
  // seen.
  EXPECT_EQ(form.after(test::level({.quantity = 2})), -1);
}

// Checks the pure helpers behind the stock panel: where stock can be moved to, and which level the
// panel shows after a write was answered.
TEST(StockPanelWrites, DestinationsAndTheAnswerOfAThresholdForAnotherLocation) {
  const std::vector<api::LocationDto> places{api::LocationDto::fromJson(test::locationJson("loc-1", "Main")),
                                             api::LocationDto::fromJson(test::locationJson("loc-2", "Back")),
                                             api::LocationDto::fromJson(test::locationJson("loc-3", "Old", false))};
  // The level is at loc-1, so that location is excluded as the source and loc-3 as inactive. The
  // places are passed by pointer, and null gives an empty list.
  const std::vector<api::LocationDto> to = transferCandidates(&places, test::level({}));
  ASSERT_EQ(to.size(), 1u);
  EXPECT_EQ(to[0].id, QStringLiteral("loc-2")) << "not its own, not a closed one";
  EXPECT_TRUE(transferCandidates(nullptr, test::level({})).empty()) << "a failed load has none";

  struct Case {
    const char* name;
    LevelSpec panel;
    int threshold;
    bool low;
  };
  // A level is low when it is tracked and its stock is at or below the new threshold: 4 at 4 is
  // low, and so is 0 at 0, while 9 at 4 is not. The untracked one has 0 left and is still not low.
  const Case cases[] = {
      {"at the threshold is low", {.quantity = 4}, 4, true},
      {"a threshold of 0 with none left", {.quantity = 0}, 0, true},
      {"above it", {.quantity = 9}, 4, false},
      {"never low untracked", {.quantity = 0, .tracked = false}, 4, false},
  };
  // The answer is for loc-2, with a quantity of 50 and a threshold of 99 that occur in none of the
  // rows, so any figure copied from it into the panel would fail.
  const api::StockLevelDto elsewhere = test::level({.location = "loc-2", .quantity = 50, .threshold = 99});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For another location's answer the result is the panel's own level with the new threshold put
    // in and the low flag worked out again. The threshold comes from the third argument, not from
    // the 99 in the answer.
    const api::StockLevelDto shown = thresholdLevel(test::level(c.panel), elsewhere, c.threshold);
    EXPECT_EQ(shown.locationId, QStringLiteral("loc-1"));
    EXPECT_EQ(shown.quantity.toInt(), c.panel.quantity) << "the panel's own figures";
    EXPECT_EQ(shown.lowStockThreshold.toInt(), c.threshold);
    EXPECT_EQ(shown.isLowStock, c.low);
  }
  // This answer has a quantity of 3 where the panel had 10. It comes back whole, because for the
  // same location the service's figures are newer than the panel's.
  const api::StockLevelDto here = test::level({.quantity = 3, .threshold = 8, .low = true});
  EXPECT_EQ(thresholdLevel(test::level({}), here, 8), here) << "an answer for this location is taken as it is";
  // The list of levels after the transfer holds loc-2 only, so there is none for the panel's
  // location and the result is empty.
  EXPECT_FALSE(transferredLevel(test::level({}), {elsewhere}).has_value());
}

// Sends the same adjustment twice under one key, refused the first time and stored the second, and
// checks that just the stored one refreshes the views.
TEST(StockAdjust, SendsTheCallersKeyAndRefreshesOnlyWhatWasStored) {
  test::FakeService service;
  service.onSequence(
      "POST", "/api/v1/app/inventory/adjust",
      {FakeAnswer::json({{"message", "Not enough stock"}}, 400), FakeAnswer::json(test::levelJson({.quantity = 12}))});
  auto http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  // The interceptor is in place here as well, so the header check below also shows that a key
  // given by the caller is kept and not replaced by a generated one.
  http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  auto client = std::make_shared<api::AppClient>(http);
  auto invalidations = std::make_shared<RecordedInvalidations>();
  const QString key = QStringLiteral("key-1");
  // The refusal reaches the caller as a thrown ApiProblem, so the refresh has to come after the
  // answer in adjustStock and is skipped by the throw.
  EXPECT_THROW(test::run(adjustStock(client, invalidations, key, 2, std::nullopt, test::level({}),
                                     api::AdjustStockDtoType::adjustment)),
               ApiProblem);
  EXPECT_TRUE(invalidations->names.empty()) << "a refusal refreshes nothing";
  const api::StockLevelDto answer = test::run(adjustStock(client, invalidations, key, 2, QStringLiteral("Found"),
                                                          test::level({}), api::AdjustStockDtoType::adjustment));
  EXPECT_EQ(answer.quantity.toInt(), 12);
  ASSERT_EQ(service.requests().size(), 2u);
  for (const FakeRequest& r : service.requests()) EXPECT_EQ(r.header("idempotency-key"), "key-1");
  // This is the second request, which gave a reason; the signed quantity goes out as it was passed
  // in, and the variant and location come from the level.
  EXPECT_EQ(Json::parse(service.requests()[1].body), (Json{{"variantId", "v-1"},
                                                           {"quantity", 2},
                                                           {"type", "ADJUSTMENT"},
                                                           {"locationId", "loc-1"},
                                                           {"reason", "Found"}}));
  // p-1 is the default product of the fixture's level. Its detail is refreshed along with the
  // stock views, which shows that the product id was handed on to the refresh.
  EXPECT_NE(std::find(invalidations->names.begin(), invalidations->names.end(), "productDetailProvider(p-1)"),
            invalidations->names.end());
}

}  // namespace
}  // namespace ivrelt::inventory
