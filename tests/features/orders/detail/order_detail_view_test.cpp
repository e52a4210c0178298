// The detail pane's derived view over (order, access): the main move, the menu, the banners,
// the cards present, and the courier record badge.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/orders/model/order_detail.h"
#include "l10n/mobile_strings.h"
#include "order_detail_fixtures.h"

namespace ivrelt {
namespace {

// The cases compare labels word for word, so the language is fixed to English here.
const MobileStrings kEn{PosStrings(QStringLiteral("en"))};

// Turns the menu into plain strings, with a divider shown as "| " before the entry that follows
// it. One list comparison then covers labels, order and dividers, as in "| Cancel order".
QStringList menuLabels(const OrderDetailView& v) {
  QStringList out;
  for (const OrderMenuEntry& e : v.menu) out.push_back((e.dividerBefore ? QStringLiteral("| ") : QString()) + e.label);
  return out;
}

// Runs orderDetailView() over a table of orders and accesses. Access comes as a pointer because
// there are three situations: every right, no right, and null while the access is still loading,
// in which no permission counts.
TEST(OrderDetailView, MainMoveMenuAndCardsByOrderAndAccess) {
  // The table below points at these two objects, so they must be declared before it and live as
  // long.
  const ShopAccess all = test::accessWith(test::kEveryOrderPermission);
  const ShopAccess reader = test::accessWith({});
  // primary holds the expected label of the main button, or nothing when no main move is offered.
  // outlined tells whether that button is drawn with less weight, which the cases expect for
  // confirming a flagged order but not for moving one on to processing.
  struct Case {
    const char* name;
    Json order;
    const ShopAccess* access;
    std::optional<QString> primary;
    bool outlined;
    QStringList menu;
    bool paymentsCard;
    bool parcelsCard;
  };
  // The first next status that can be done by hand is the main move, and later ones go into the
  // menu: SHIPPED, DELIVERED gives "Mark shipped" plus "Mark delivered". A live parcel takes both
  // away. The money entries follow the totals: 0.00 paid of 1250.00 offers a payment, 1250.00 paid
  // offers a refund, and with that refunded as well neither is left. An order that carries
  // payments shows their card even while access is null.
  const Case cases[] = {
      {"pending order, every right",
       test::orderJson(),
       &all,
       QStringLiteral("Confirm"),
       false,
       {QStringLiteral("Book courier"), QStringLiteral("Record payment"), QStringLiteral("| Cancel order")},
       true,
       true},
      {"nothing next: no move, no entries",
       test::orderJson({{"nextStatuses", Json::array()}, {"status", "DELIVERED"}, {"totalPaid", "1250.00"}}),
       &all,
       std::nullopt,
       false,
       {QStringLiteral("Record refund")},
       true,
       true},
      {"nothing allowed at all",
       test::orderJson({{"nextStatuses", Json::array()}}),
       &reader,
       std::nullopt,
       false,
       {},
       false,
       false},
      {"access still loading: no permission counts",
       test::orderJson({{"payments", Json::array({test::paymentJson("p-1", "COD", "PENDING", "0")})}}),
       nullptr,
       std::nullopt,
       false,
       {},
       true,
       false},
      {"processing with a live parcel: no shipping by hand, no booking",
       test::orderJson({{"status", "PROCESSING"},
                        {"nextStatuses", Json::array({"SHIPPED", "DELIVERED", "CANCELLED"})},
                        {"shipment", test::shipmentJson("IN_TRANSIT")}}),
       &all,
       std::nullopt,
       false,
       {QStringLiteral("Record payment"), QStringLiteral("| Cancel order")},
       true,
       true},
      {"the parcel failed: booking is back as Book again",
       test::orderJson({{"status", "PROCESSING"},
                        {"nextStatuses", Json::array({"SHIPPED", "DELIVERED"})},
                        {"shipment", test::shipmentJson("FAILED")}}),
       &all,
       QStringLiteral("Mark shipped"),
       false,
       {QStringLiteral("Mark delivered"), QStringLiteral("Book again"), QStringLiteral("Record payment")},
       true,
       true},
      {"flagged, confirm: outlined",
       test::orderJson({{"fraudClassification", "REVIEW"}}),
       &all,
       QStringLiteral("Confirm"),
       true,
       {QStringLiteral("Book courier"), QStringLiteral("Record payment"), QStringLiteral("| Cancel order")},
       true,
       true},
      {"flagged, processing: filled",
       test::orderJson(
           {{"status", "CONFIRMED"}, {"fraudClassification", "FRAUD"}, {"nextStatuses", Json::array({"PROCESSING"})}}),
       &all,
       QStringLiteral("Start processing"),
       false,
       {QStringLiteral("Book courier"), QStringLiteral("Record payment")},
       true,
       true},
      {"paid in full and refunded in full: neither money entry",
       test::orderJson({{"status", "DELIVERED"},
                        {"nextStatuses", Json::array()},
                        {"totalPaid", "1250.00"},
                        {"totalRefunded", "1250.00"}}),
       &all,
       std::nullopt,
       false,
       {},
       true,
       true},
      {"unknown next status is dropped",
       test::orderJson({{"nextStatuses", Json::array({"ON_HOLD", "PROCESSING"})}}),
       &all,
       QStringLiteral("Start processing"),
       false,
       {QStringLiteral("Book courier"), QStringLiteral("Record payment")},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case goes through fromJson, so a status the app does not know, such as ON_HOLD, arrives
    // the way it would from the service.
    const OrderDetailView v = orderDetailView(kEn, api::AppOrderDetailDto::fromJson(c.order), c.access);
    // primaryLabel has a meaning just when primary is set, so the two are folded into one
    // optional. A view without a main move then compares equal to nullopt, whatever the label
    // holds.
    EXPECT_EQ(v.primary ? std::optional<QString>(v.primaryLabel) : std::nullopt, c.primary);
    EXPECT_EQ(v.primaryOutlined, c.outlined);
    EXPECT_EQ(menuLabels(v), c.menu);
    EXPECT_EQ(v.paymentsCard, c.paymentsCard);
    EXPECT_EQ(v.parcelsCard, c.parcelsCard);
  }
}

// Each case compares the whole list, so a banner too many, one missing and a changed order all
// fail.
TEST(OrderDetailView, BannersInOrderAndOnlyWhenTheirConditionHolds) {
  const ShopAccess all = test::accessWith(test::kEveryOrderPermission);
  // The third value of a wanted banner is the id of the order it leads to, and is empty when it
  // leads nowhere.
  struct Case {
    const char* name;
    Json order;
    std::vector<OrderBanner> want;
  };
  // A cancel banner needs both the CANCELLED status and a reason that is not empty. The review
  // banner needs just its flag, so without a reason its text ends after the colon. With several at
  // once the order is review, repeat, courier.
  const Case cases[] = {
      {"none", test::orderJson(), {}},
      {"cancelled with a reason",
       test::orderJson({{"status", "CANCELLED"}, {"cancelReason", "Out of stock"}}),
       {{QStringLiteral("Cancelled: Out of stock"), Tone::neutral, std::nullopt}}},
      {"cancelled without a reason", test::orderJson({{"status", "CANCELLED"}, {"cancelReason", ""}}), {}},
      {"a reason on an order that is not cancelled", test::orderJson({{"cancelReason", "Old"}}), {}},
      {"every banner, in order",
       test::orderJson({{"status", "SHIPPED"},
                        {"reviewRequired", true},
                        {"reviewReason", "Card from abroad"},
                        {"duplicateOfNumber", "1041"},
                        {"duplicateOfId", "o-0"},
                        {"shipment", test::shipmentJson("OUT_FOR_DELIVERY")}}),
       {{QStringLiteral("Check this payment before shipping: Card from abroad"), Tone::warn, std::nullopt},
        {QStringLiteral("Looks like a repeat of #1041"), Tone::warn, QStringLiteral("o-0")},
        {QStringLiteral("The courier updates this order as the parcel moves."), Tone::info, std::nullopt}}},
      {"repeat without an id leads nowhere",
       test::orderJson({{"duplicateOfNumber", "1041"}}),
       {{QStringLiteral("Looks like a repeat of #1041"), Tone::warn, std::nullopt}}},
      {"review without a reason",
       test::orderJson({{"reviewRequired", true}}),
       {{QStringLiteral("Check this payment before shipping: "), Tone::warn, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orderDetailView(kEn, api::AppOrderDetailDto::fromJson(c.order), &all).banners, c.want);
  }
}

// Access is null here, so these header values must come from the order alone and not wait for
// permissions.
TEST(OrderDetailView, HeaderBadgesAndMoney) {
  const OrderDetailView v = orderDetailView(
      kEn, test::order({{"paymentStatus", "PAID"}, {"totalPaid", "1000.00"}, {"totalRefunded", "250.00"}}), nullptr);
  EXPECT_EQ(v.number, QStringLiteral("#1042"));
  EXPECT_EQ(v.status.tone, Tone::warn);
  EXPECT_EQ(v.payment.tone, Tone::good);
  // The order was placed at 08:00 UTC and is shown six hours later, which is the time in Dhaka
  // (UTC+6).
  EXPECT_EQ(v.placed, QStringLiteral("Placed 15/12/2026, 14:00"));
  // 1250.00 - 1000.00 paid = 250 due; the 250.00 already refunded does not raise it. What can
  // still be refunded is 1000.00 - 250.00 = 750. The decimals come out without trailing zeros.
  EXPECT_EQ(v.balanceDue.toStdString(), "250");
  EXPECT_EQ(v.refundable.toStdString(), "750");
}

TEST(OrderDetailView, DeliveryHistoryBadgeTones) {
  struct Case {
    const char* name;
    qint64 delivered;
    qint64 total;
    Tone tone;
  };
  // The shares are 80 %, 50 % and 0 %, one for each tone. Where exactly the tone changes between
  // them is not fixed by this test. 0 of 0 has no share and must be told apart from 0 of 3: it is
  // a new number, not a bad record.
  const Case cases[] = {
      {"four of five is good", 4, 5, Tone::good},
      {"one of two is warn", 1, 2, Tone::warn},
      {"none of three is bad", 0, 3, Tone::bad},
      {"a new number", 0, 0, Tone::neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deliveryHistoryBadge(kEn, c.delivered, c.total).tone, c.tone);
  }
  // Without any parcel the label leaves the counts out and says that the number is new.
  EXPECT_EQ(deliveryHistoryBadge(kEn, 0, 0).label, QStringLiteral("New number — no courier record yet"));
  EXPECT_EQ(deliveryHistoryBadge(kEn, 4, 5).label, QStringLiteral("Courier record: 4 of 5 delivered"));
}

}  // namespace
}  // namespace ivrelt
