// The shipments page's rules: the filter's window and parameters, the figures and their texts,
// the export's name, and what the parcel pane shows of one parcel.
#include <gtest/gtest.h>

#include "features/shipping/model/shipment_detail.h"
#include "features/shipping/model/shipments_query.h"
#include "l10n/strings.h"
#include "shipping_fixtures.h"

namespace ivrelt {
namespace {

// Builds one courier's figures by way of JSON, so the tests go through the same parsing as a real
// answer. Booked is taken as delivered plus returned and total adds the failed ones: 30, 2 and 1
// give booked 32 and total 33. Without a rate the key is left out altogether, which is how a
// courier with no rate of its own arrives.
api::ShippingProviderStatsDto courierStats(const char* provider, int delivered, int returned, int failed,
                                           std::optional<double> deliveryRate = std::nullopt) {
  Json j{{"provider", provider},   {"booked", delivered + returned},
         {"delivered", delivered}, {"returned", returned},
         {"failed", failed},       {"total", delivered + returned + failed}};
  if (deliveryRate) j["deliveryRate"] = *deliveryRate;
  return api::ShippingProviderStatsDto::fromJson(j);
}

TEST(ShipmentsQuery, WindowCoversTheShopDaysToTheLastMillisecond) {
  ShipmentsQuery q;
  // With no days chosen the window stays open, so the list is not limited by date.
  EXPECT_FALSE(shipmentsWindow(q).from.has_value());
  q.firstDay = QDate(2025, 3, 1);
  EXPECT_FALSE(shipmentsWindow(q).to.has_value()) << "one day alone is no range";
  q.lastDay = QDate(2025, 3, 3);
  const ShipmentsWindow w = shipmentsWindow(q);
  // A shop day starts at midnight six hours ahead of UTC, so 1 March begins at 18:00 UTC on 28
  // February.
  EXPECT_EQ(w.from, QStringLiteral("2025-02-28T18:00:00.000Z"));
  // The last day counts in full: 4 March would begin at 18:00 UTC on 3 March, and the window ends
  // one millisecond before that.
  EXPECT_EQ(w.to, QStringLiteral("2025-03-03T17:59:59.999Z"));
}

// The with... helpers hand back a changed copy and leave their argument alone, which is why q can
// be reused here with its page 3 and its search intact. Going back to page 1 matters because a
// narrower filter may have no page 3.
TEST(ShipmentsQuery, EveryFilterChangeGoesBackToPageOneAndKeepsTheOthers) {
  ShipmentsQuery q;
  q.page = 3;
  q.provider = QStringLiteral("PATHAO");
  q.q = QStringLiteral("0172");
  const ShipmentsQuery byStatus = withStatus(q, QStringLiteral("DELIVERED"));
  EXPECT_EQ(byStatus.page, 1);
  EXPECT_EQ(byStatus.provider, QStringLiteral("PATHAO"));
  EXPECT_EQ(byStatus.q, QStringLiteral("0172"));
  // The search is trimmed before it is kept, so spaces around a number do not make a different
  // query.
  EXPECT_EQ(withSearch(q, QStringLiteral("  0172  ")).q, QStringLiteral("0172"));
  // Spaces alone count as no search. A null and an empty QString compare equal, so this holds for
  // either.
  EXPECT_EQ(withSearch(q, QStringLiteral("   ")).q, QString());
  // No provider is a valid choice and clears the filter.
  EXPECT_EQ(withProvider(q, std::nullopt).provider, std::nullopt);
  EXPECT_EQ(withPage(byStatus, 4).status, QStringLiteral("DELIVERED")) << "paging keeps the filters";
  EXPECT_EQ(withPage(byStatus, 4).page, 4);

  // The filter holds the service's codes as text, and here they become the typed values of the
  // request: "DELIVERED" turns into Status2::delivered and "PATHAO" into Provider::pathao.
  // Parameters without a value must stay unset and not be sent empty.
  const api::AppCouriersShipmentsQuery params = shipmentsListParams(withSearch(byStatus, QString()));
  EXPECT_EQ(params.status, api::Status2(api::Status2::delivered));
  EXPECT_EQ(params.provider, api::Provider(api::Provider::pathao));
  EXPECT_FALSE(params.q.has_value()) << "an empty search is left out";
  EXPECT_FALSE(params.from.has_value());
  // The export takes the same search as the list, so the file matches what is on the screen.
  EXPECT_EQ(shipmentsExportParams(q).q, QStringLiteral("0172"));
}

TEST(ShippingFigures, DeliveryRateAndPercentTexts) {
  // The rate is pooled over the couriers and failed parcels count against it: 30 + 15 delivered of
  // 33 + 17 parcels is 45 of 50, or 90%. Leaving out the failed ones would give 45 of 48, shown as
  // 94%.
  EXPECT_EQ(percentText(overallDeliveryRate({courierStats("PATHAO", 30, 2, 1), courierStats("REDX", 15, 1, 1)})),
            QStringLiteral("90%"));
  // No finished parcels means there is nothing to divide by, so the rate has no value and shows as
  // a dash, not as 0%.
  EXPECT_EQ(percentText(overallDeliveryRate({courierStats("PATHAO", 0, 0, 0)})), QStringLiteral("—"));
  EXPECT_EQ(percentText(overallDeliveryRate({})), QStringLiteral("—"));
  struct Case {
    const char* name;
    std::optional<double> rate;
    const char* want;
  };
  // Halves round up on the decimal value, not on the stored double. 23 / 40 is 0.575, but the
  // nearest double lies slightly below it, so plain rounding of rate times 100 can give 57 where
  // 58 is wanted. A known rate of zero reads 0%, and only a missing one reads as a dash.
  const Case cases[] = {{"an eighth rounds up", 0.125, "13%"},
                        {"23 of 40, a half that a double keeps below", 23.0 / 40.0, "58%"},
                        {"29 of 40 likewise", 29.0 / 40.0, "73%"},
                        {"a half", 0.005, "1%"},
                        {"all", 1.0, "100%"},
                        {"none", std::nullopt, "—"},
                        {"zero", 0.0, "0%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dash is not ASCII, so the expected text has to be read as UTF-8.
    EXPECT_EQ(percentText(c.rate), QString::fromUtf8(c.want));
  }
}

TEST(ShippingFigures, CardsCourierRowsAndTheirTaps) {
  const PosStrings en(QStringLiteral("en"));
  // The numbers are chosen to tell the sources apart: the couriers' failed counts add up to 1
  // while the shop-wide figure is 2, and Pathao's total of 42 differs from the 40 booked. The
  // second courier has no rates at all.
  Json stats{
      {"since", "2026-11-15T18:00:00.000Z"},
      {"days", 30},
      {"byProvider", Json::array({{{"provider", "PATHAO"},
                                   {"booked", 40},
                                   {"delivered", 36},
                                   {"returned", 3},
                                   {"failed", 1},
                                   {"total", 42},
                                   {"deliveryRate", 0.9},
                                   {"returnRate", 0.075}},
                                  {{"provider", "OWN_FLEET"},
                                   {"booked", 1},
                                   {"delivered", 0},
                                   {"returned", 0},
                                   {"failed", 0},
                                   {"total", 1}}})},
      {"open", {{"BOOKED", 4}, {"IN_TRANSIT", 3}}},
      {"failed", 2},
      {"cod",
       {{"pendingAmount", "12500.00"}, {"pendingCount", 5}, {"collectedAmount", "4000.50"}, {"collectedCount", 2}}}};
  const api::ShippingStatsDto dto = api::ShippingStatsDto::fromJson(stats);
  const std::vector<ShippingCard> cards = shippingCards(en, dto, QStringLiteral("BDT"));
  ASSERT_EQ(cards.size(), 5u);
  // Open parcels are the sum over the open statuses: 4 booked and 3 in transit.
  EXPECT_EQ(cards[0].value, QStringLiteral("7"));
  // 36 delivered of 36 + 3 + 1 finished parcels is 90%. The own fleet's one parcel is unfinished
  // and does not lower the rate.
  EXPECT_EQ(cards[1].value, QStringLiteral("90%"));
  EXPECT_EQ(cards[1].hint, QStringLiteral("Measured over 30 days"));
  EXPECT_EQ(cards[2].value, QStringLiteral("৳12,500.00"));
  EXPECT_EQ(cards[2].hint, QStringLiteral("5 parcels"));
  EXPECT_EQ(cards[3].value, QStringLiteral("৳4,000.50"));
  // This is the shop-wide failed figure, not the sum of the couriers' rows, which would be 1.
  EXPECT_EQ(cards[4].value, QStringLiteral("2"));
  EXPECT_EQ(cards[2].status, QStringLiteral("DELIVERED")) << "cash with couriers lists the delivered parcels";
  EXPECT_EQ(cards[4].status, QStringLiteral("FAILED"));
  // The open, rate and collected cards carry no status, so they have no filter to offer the list.
  EXPECT_FALSE(cards[0].status || cards[1].status || cards[3].status);

  const std::vector<CourierStatsRow> rows = courierStatsRows(dto);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].courier, QStringLiteral("Pathao"));
  // The total is shown as sent, without being worked out again from the other counts.
  EXPECT_EQ(rows[0].total, QStringLiteral("42"));
  EXPECT_EQ(rows[0].deliveryRate, QStringLiteral("90%"));
  // 0.075 is 7.5%, and the half rounds up to 8%.
  EXPECT_EQ(rows[0].returnRate, QStringLiteral("8%"));
  EXPECT_EQ(rows[1].courier, QStringLiteral("Own delivery"));
  // A courier for which no rate was sent gets a dash, although its delivered count is a known
  // zero.
  EXPECT_EQ(rows[1].deliveryRate, QStringLiteral("—"));
}

TEST(ShipmentsList, ExportNamePagesAndTotal) {
  const PosStrings en(QStringLiteral("en"));
  EXPECT_EQ(shipmentsExportName(QDate(2025, 3, 5)), QStringLiteral("shipments-5-Mar-2025.csv"));
  // Wraps the raw JSON in the response type, so each case below states just the keys it needs.
  const auto page = [](Json j) { return api::GetApiV1AppShipmentsResponse::fromJson(j); };
  const Json two = Json::array({test::shipmentJson(), test::shipmentJson({{"id", "sh-2"}})});
  const api::GetApiV1AppShipmentsResponse bare = page({{"data", two}});
  EXPECT_EQ(shipmentsTotalText(en, bare), QStringLiteral("2 parcels")) << "no meta: the rows";
  EXPECT_EQ(shipmentsPageCount(bare), 1);
  const Json meta{{"page", 1},       {"limit", 25},         {"total", 130},
                  {"totalPages", 6}, {"hasNextPage", true}, {"hasPreviousPage", false}};
  // When meta is there its total wins over the two rows on the page. The 130 parcels at 25 a page
  // make 6 pages, the last one holding 5.
  EXPECT_EQ(shipmentsTotalText(en, page({{"data", two}, {"meta", meta}})), QStringLiteral("130 parcels"));
  EXPECT_EQ(shipmentsPageCount(page({{"data", two}, {"meta", meta}})), 6);
  Json huge = meta;
  huge["totalPages"] = 99999999;
  // The page count is held to 1048576, whatever the service claims, so a wild number cannot reach
  // the pager.
  EXPECT_EQ(shipmentsPageCount(page({{"data", two}, {"meta", huge}})), 1048576);
  huge["totalPages"] = 0;
  // There is at least one page even for an empty list, so page 1 is always a valid place to be.
  EXPECT_EQ(shipmentsPageCount(page({{"data", Json::array()}, {"meta", huge}})), 1);
}

TEST(ShipmentEvents, ReadLeniently) {
  struct Case {
    const char* name;
    std::optional<Json> events;
    size_t count;
  };
  // Anything other than a list gives no events, and inside a list the entries that are not objects
  // are skipped without losing the rest. In the last case 5 is dropped, and the object with just a
  // note still counts, which makes 2.
  const Case cases[] = {
      {"absent", std::nullopt, 0},
      {"an object", Json{{"status", "BOOKED"}}, 0},
      {"a list of texts", Json::array({"BOOKED", "DELIVERED"}), 0},
      {"objects among others", Json::array({Json{{"status", "BOOKED"}}, 5, Json{{"note", "x"}}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shipmentEvents(c.events).size(), c.count);
  }
  // The entry sent last comes out first, here even though its time cannot be read. Each field is
  // read on its own, so a wrong type empties that field and the event stays.
  const std::vector<ShipmentEvent> events = shipmentEvents(
      Json::array({Json{{"status", "BOOKED"}, {"at", "2026-12-14T09:00:00.000Z"}, {"source", "poll"}},
                   Json{{"status", 7}, {"at", "yesterday"}, {"rawStatus", "Rider called"}, {"note", 3}}}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].status, QString()) << "newest first; a status not text is empty";
  EXPECT_FALSE(events[0].at.has_value()) << "an unreadable time is none";
  EXPECT_EQ(events[0].rawStatus, QStringLiteral("Rider called"));
  EXPECT_FALSE(events[0].note.has_value());
  EXPECT_EQ(events[1].status, QStringLiteral("BOOKED"));
  EXPECT_EQ(events[1].source, QStringLiteral("poll"));
  EXPECT_TRUE(events[1].at.has_value());
}

TEST(ShipmentDetail, HeadingBadgesRowsAndTimeline) {
  const PosStrings en(QStringLiteral("en"));
  // Reduces the rows to label and value, so one comparison checks the texts, the order and that no
  // extra row appears.
  const auto rows = [](const ShipmentDetailView& v) {
    std::vector<std::pair<QString, QString>> out;
    for (const DetailInfoRow& r : v.rows) out.emplace_back(r.label, r.value);
    return out;
  };
  // Starts from the delivered parcel of the fixture and fills in the optional fields. Times are
  // given in UTC and shown in shop time six hours later, so the booking at 09:00 reads 15:00 and
  // the last check at 07:30 reads 13:30.
  const ShipmentDetailView full =
      shipmentDetailView(en,
                         test::shipment({{"kind", "EXCHANGE"},
                                         {"rawStatus", "Delivered to customer"},
                                         {"cost", "70.00"},
                                         {"weightGrams", 500},
                                         {"deliveredAt", "2026-12-15T06:00:00.000Z"},
                                         {"lastSyncedAt", "2026-12-15T07:30:00.000Z"},
                                         {"failureMessage", ""},
                                         {"labelUrl", "javascript:alert(1)"},
                                         {"events", Json::array({Json{{"status", "BOOKED"}, {"source", "webhook"}},
                                                                 Json{{"status", "DELIVERED"},
                                                                      {"source", "import"},
                                                                      {"rawStatus", "Done"},
                                                                      {"note", "Left at gate"},
                                                                      {"at", "2026-12-15T06:00:00.000Z"}}})}}),
                         true);
  EXPECT_EQ(full.heading, QStringLiteral("Steadfast · #1042"));
  EXPECT_TRUE(full.openOrder);
  ASSERT_EQ(full.badges.size(), 3u);
  EXPECT_EQ(full.badges[1], (ShipmentBadge{QStringLiteral("Exchange"), Tone::info}));
  // The parcel is delivered with 350.00 to collect and has no codCollectedAt yet, so the cash is
  // still with the courier.
  EXPECT_EQ(full.badges[2], (ShipmentBadge{QStringLiteral("Cash owed to you"), Tone::warn}));
  EXPECT_EQ(rows(full), (std::vector<std::pair<QString, QString>>{
                            {"Courier says", "Delivered to customer"},
                            {"Tracking", "SF-88120"},
                            {"Cash to collect", "৳350.00"},
                            {"Delivery cost", "৳70.00"},
                            {"Weight", "500 g"},
                            {"Booked", "14/12/2026, 15:00"},
                            {"Delivered", "15/12/2026, 12:00"},
                            {"Last checked", "15/12/2026, 13:30"},
                        }));
  EXPECT_TRUE(full.rows[1].copyable);
  EXPECT_FALSE(full.failure.has_value()) << "an empty message is no line";
  EXPECT_FALSE(full.labelUrl.has_value()) << "only a web address opens";
  ASSERT_EQ(full.timeline.size(), 2u);
  EXPECT_EQ(full.timeline[0].title, QStringLiteral("Delivered"));
  // The subtitle joins the courier's own status, the note and the source, in that order.
  EXPECT_EQ(full.timeline[0].subtitle, QStringLiteral("Done · Left at gate · import")) << "an unlisted source as sent";
  EXPECT_EQ(full.timeline[0].when, QStringLiteral("15/12/2026, 12:00"));
  EXPECT_EQ(full.timeline[1].subtitle, QStringLiteral("The courier told us"));
  // An event without a time keeps its place in the timeline with an empty time text.
  EXPECT_EQ(full.timeline[1].when, QString());

  // The null values remove those keys from the fixture, so this parcel has no tracking number,
  // cash amount or order number, though its cash has a handover time.
  const ShipmentDetailView bare =
      shipmentDetailView(en,
                         test::shipment({{"trackingNumber", nullptr},
                                         {"codAmount", nullptr},
                                         {"orderNumber", nullptr},
                                         {"codCollectedAt", "2026-12-15T08:00:00.000Z"},
                                         {"labelUrl", "https://labels.example.com/sh-1.pdf"},
                                         {"failureMessage", "<b>Address</b> not covered"}}),
                         false);
  EXPECT_EQ(bare.heading, QStringLiteral("Steadfast"));
  EXPECT_FALSE(bare.openOrder);
  // The handover time alone brings no badge: the cash badge depends on there being an amount.
  EXPECT_EQ(bare.badges.size(), 1u) << "no cash, no cash badge";
  EXPECT_EQ(rows(bare), (std::vector<std::pair<QString, QString>>{
                            {"Courier says", "—"},
                            {"Cash handed over", "15/12/2026, 14:00"},
                            {"Delivery cost", "Not reported"},
                            {"Weight", "—"},
                            {"Booked", "14/12/2026, 15:00"},
                        }));
  // The courier's text is carried over unchanged, markup included.
  EXPECT_EQ(bare.failure, QStringLiteral("<b>Address</b> not covered"));
  EXPECT_EQ(bare.labelUrl, QStringLiteral("https://labels.example.com/sh-1.pdf"));
  EXPECT_TRUE(bare.timeline.empty());

  const ShipmentDetailView consignment =
      shipmentDetailView(en, test::shipment({{"trackingNumber", nullptr}, {"consignmentId", "C-55"}}), true);
  // Without a tracking number the consignment id takes its place in the second row.
  EXPECT_EQ(consignment.rows[1].value, QStringLiteral("C-55"));
  const ShipmentDetailView handedOver =
      shipmentDetailView(en, test::shipment({{"codCollectedAt", "2026-12-15T08:00:00.000Z"}}), true);
  // With an amount and a handover time the last badge turns from the owed warning to the good one.
  EXPECT_EQ(handedOver.badges.back(), (ShipmentBadge{QStringLiteral("Cash handed over"), Tone::good}));
}

}  // namespace
}  // namespace ivrelt
