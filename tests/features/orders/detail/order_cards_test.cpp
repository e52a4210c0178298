// The cards' lines and presence by fixture: customer, fraud, shipment, items, payments with the
// gateway refund, timeline and the note kept across a refresh.
#include <gtest/gtest.h>

#include "core/orders/order_labels.h"
#include "features/orders/model/order_cards.h"
#include "l10n/mobile_strings.h"
#include "order_detail_fixtures.h"

namespace ivrelt {
namespace {

// Turns fixture orders into card views and compares the finished text, flags and links, with no
// service, session or database involved. A test patches a few JSON fields of the standard order,
// has it read into the generated model and passes it to a view function together with the user's
// rights as booleans. The English strings here are constant and shared by the tests; only the
// state label test adds a Bengali set. Fixture times are in UTC and the expected texts are six
// hours later, so 09:30 is shown as 15:30.
const MobileStrings kStrings{PosStrings(QStringLiteral("en"))};

TEST(OrderCards, CustomerNameFallsBackAndThePhoneIsCopiedAsStoredButLinkedByDigits) {
  // The name is tried in three steps: the order's customer name, then the name in the shipping
  // address, then the plain word "Customer".
  EXPECT_EQ(customerCardView(kStrings, test::order(), false).name, QStringLiteral("Nasrin Akter"));
  EXPECT_EQ(customerCardView(kStrings, test::order({{"customerName", nullptr}}), false).name, QStringLiteral("Nasrin"));
  // Here the address is a bare string instead of an object, so nothing can be read from it: the
  // address lines stay empty, and the second phone, the area and the copy text are absent.
  const CustomerCardView bare =
      customerCardView(kStrings, test::order({{"customerName", nullptr}, {"shippingAddress", "House 3"}}), false);
  EXPECT_EQ(bare.name, QStringLiteral("Customer"));
  EXPECT_FALSE(bare.altPhone || bare.deliveryArea || bare.copyText);
  EXPECT_TRUE(bare.address.isEmpty());

  const CustomerCardView v = customerCardView(kStrings, test::order({{"customerId", "c-9"}}), true);
  // The phone keeps its spaces and hyphen for display and copying; only the chat link reduces it
  // to digits.
  EXPECT_EQ(v.phone, QStringLiteral("+880 1712-345678"));
  ASSERT_TRUE(v.chat.has_value());
  EXPECT_EQ(v.chat->toString(), QStringLiteral("https://wa.me/8801712345678"));
  // A local number gets the country code in place of its leading zero: 01712345678 becomes
  // 8801712345678, the same link as for the international form.
  EXPECT_EQ(customerWhatsappLink(QStringLiteral("01712-345678"))->toString(),
            QStringLiteral("https://wa.me/8801712345678"));
  // Text without digits gives no link at all, not a link to an empty number.
  EXPECT_FALSE(customerWhatsappLink(QStringLiteral("n/a")).has_value());
  EXPECT_EQ(v.customerId, QStringLiteral("c-9"));
  EXPECT_EQ(v.deliveryArea, QStringLiteral("Inside Dhaka"));
  // The copy text joins name, phone and address lines with line breaks; the delivery area is shown
  // on the card but not copied.
  EXPECT_EQ(v.copyText, QStringLiteral("Nasrin Akter\n+880 1712-345678\nHouse 12, Road 5\nDhanmondi, Dhaka"));
  // The last argument decides whether the customer's id is handed out, so the same order without
  // that right gives none.
  EXPECT_FALSE(customerCardView(kStrings, test::order({{"customerId", "c-9"}}), false).customerId.has_value());
}

TEST(OrderCards, VisitorLinesJoinThePlaceOnceAndTheDevice) {
  // City and region are both Dhaka, and the place must read "Dhaka, BD" and not name Dhaka twice.
  const Json visitor{{"ip", "103.1.2.3"},         {"city", "Dhaka"},    {"region", "Dhaka"}, {"country", "BD"},
                     {"network", "Grameenphone"}, {"device", "mobile"}, {"model", "Pixel 7"}};
  EXPECT_EQ(customerCardView(kStrings, test::order({{"visitor", visitor}}), false).visitor,
            (QStringList{kStrings.orderIpLabel() + QStringLiteral(": 103.1.2.3 · Dhaka, BD · Grameenphone"),
                         kStrings.orderDeviceLabel() + QStringLiteral(": mobile · Pixel 7")}));
  // With only a model known, the address line is left out entirely and the device line starts with
  // the model, without a stray separator.
  EXPECT_EQ(visitorLines(kStrings, api::OrderVisitorDto::fromJson(Json{{"model", "iPhone"}})),
            QStringList{kStrings.orderDeviceLabel() + QStringLiteral(": iPhone")});
  EXPECT_TRUE(visitorLines(kStrings, std::nullopt).isEmpty());
}

TEST(OrderCards, OnlyHttpLinksWithAHostOpen) {
  struct Case {
    const char* name;
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https", "https://track.example.com/p/1", true},
      {"http", "http://track.example.com/p/1", true},
      {"a file", "file:///etc/passwd", false},
      {"a script", "javascript:alert(1)", false},
      {"no host", "https:///p/1", false},
      {"an app scheme", "ms-settings:network", false},
      {"plain words", "tracking soon", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(safeLink(QString::fromUtf8(c.url)).has_value(), c.opens);
  }
}

TEST(OrderCards, FraudCardListsCountedRulesAndTheLatestFeedback) {
  Json fraud = test::fraudJson();
  // The last argument is the right to give feedback; the same decision read without it, further
  // down, has no buttons.
  FraudCardView v = fraudCardView(kStrings, api::FraudDecisionDto::fromJson(fraud), true);
  EXPECT_EQ(v.classification.tone, Tone::warn);
  EXPECT_EQ(v.score, QStringLiteral("Score 72"));
  ASSERT_EQ(v.rules.size(), 2);
  // Checks only that a known rule shows wording instead of its code, so the wording itself can
  // change without breaking the test.
  EXPECT_NE(v.rules[0], QStringLiteral("• IP_BURST_1H"));
  EXPECT_EQ(v.rules[1], QStringLiteral("• Big first order"));
  EXPECT_TRUE(v.buttons);
  EXPECT_FALSE(fraudCardView(kStrings, api::FraudDecisionDto::fromJson(fraud), false).buttons);

  // The second entry is later both in time and in position, so "genuine" has to win over the
  // earlier fraud mark. Once feedback exists the buttons go away, even for a user with the right.
  fraud["feedback"] = Json::array({Json{{"id", "fb1"},
                                        {"label", "FRAUD_CONFIRMED"},
                                        {"source", "MERCHANT"},
                                        {"createdAt", "2026-12-15T09:00:00.000Z"}},
                                   Json{{"id", "fb2"},
                                        {"label", "LEGITIMATE_CONFIRMED"},
                                        {"source", "MERCHANT"},
                                        {"createdAt", "2026-12-15T10:00:00.000Z"}}});
  // A classification the client does not know must still be read and give a card, not fail the
  // whole order.
  fraud["currentClassification"] = "SOMETHING_NEW";
  v = fraudCardView(kStrings, api::FraudDecisionDto::fromJson(fraud), true);
  EXPECT_EQ(v.feedback, QStringLiteral("You marked genuine"));
  EXPECT_FALSE(v.buttons);
  EXPECT_EQ(v.classification.tone, Tone::good);
}

TEST(OrderCards, ShipmentCardByParcelAndBooking) {
  // With no parcel the card depends on the right to book: hidden without it, shown with a booking
  // button when the user has it.
  EXPECT_FALSE(shipmentCardView(kStrings, test::order(), false).shown);
  const ShipmentCardView none = shipmentCardView(kStrings, test::order(), true);
  EXPECT_TRUE(none.shown && none.book && !none.hasShipment);

  // One failed parcel covers several rules: it can be booked again, a cash amount of 0.00 gives no
  // cash line, and a script address gives no tracking link.
  const ShipmentCardView failed = shipmentCardView(
      kStrings,
      test::order({{"shipment", test::shipmentJson("FAILED", {{"trackingNumber", "PX-77"},
                                                              {"codAmount", "0.00"},
                                                              {"trackingUrl", "javascript:x"},
                                                              {"bookedAt", "2026-12-15T09:30:00.000Z"}})}}),
      true);
  EXPECT_TRUE(failed.hasShipment && failed.rebook);
  EXPECT_EQ(failed.status->tone, Tone::bad);
  EXPECT_EQ(failed.courier, QStringLiteral("Pathao"));
  EXPECT_EQ(failed.tracking, QStringLiteral("PX-77"));
  EXPECT_FALSE(failed.cod.has_value());
  EXPECT_FALSE(failed.trackingUrl.has_value());
  EXPECT_EQ(failed.booked, QStringLiteral("15/12/2026, 15:30"));

  // A booking time that cannot be read is left out and raises no error. This parcel is BOOKED and
  // the user has no booking right, so rebooking is not offered.
  const ShipmentCardView cod = shipmentCardView(
      kStrings,
      test::order({{"shipment", test::shipmentJson("BOOKED", {{"codAmount", "1250.00"}, {"bookedAt", "soon"}})}}),
      false);
  EXPECT_EQ(cod.cod, QStringLiteral("৳1,250.00"));
  EXPECT_FALSE(cod.booked.has_value());
  EXPECT_FALSE(cod.rebook);
}

TEST(OrderCards, ItemsCountTheirUnitsAndShowOptionsBeforeTheVariant) {
  // The first item has both options and a variant label, the second only a label, so the two rows
  // show which source is preferred and which is the fallback.
  const ItemsCardView v = itemsCardView(
      kStrings,
      test::order(
          {{"items",
            Json::array({test::orderItemJson("i-1", "Panjabi", 2, "500.00",
                                             {{"variantLabel", "M"},
                                              {"options", Json::array({Json{{"name", "Size"}, {"value", "M"}},
                                                                       Json{{"name", "Colour"}, {"value", "Blue"}}})}}),
                         test::orderItemJson("i-2", "Scarf", 3, "100.00", {{"variantLabel", "Red"}})})}}));
  // The title counts units, not rows: 2 + 3 = 5.
  EXPECT_EQ(v.title, QStringLiteral("Items · 5 items"));
  // The options already say "Size: M", so the variant label "M" is not added to them.
  EXPECT_EQ(v.rows[0].detail, QStringLiteral("Size: M · Colour: Blue"));
  EXPECT_EQ(v.rows[1].detail, QStringLiteral("Red"));
  EXPECT_EQ(v.rows[0].sub, QStringLiteral("SKU-i-1 · ৳500.00 × 2"));
}

TEST(OrderCards, ItemTotalsShowStillOwedOnlyAfterAPartPayment) {
  // Joins label and value of each row, so a single list comparison checks the texts, their order
  // and that no extra row appears.
  auto labels = [](const Json& extra) {
    QStringList out;
    for (const MoneyRow& r : itemsCardView(kStrings, test::order(extra)).totals) out.push_back(r.label + " " + r.value);
    return out;
  };
  // With nothing paid there is no Paid or Still owed row; the total already says what is due.
  EXPECT_EQ(labels(Json::object()),
            (QStringList{QStringLiteral("Subtotal ৳1,180.00"), QStringLiteral("Shipping ৳70.00"),
                         QStringLiteral("Total ৳1,250.00")}));
  // The total is the order's own figure and is not worked out again from the rows, so it stays at
  // 1,250.00 despite the discount and tax set here. Still owed is that total less the payment:
  // 1250 - 250 = 1000.
  EXPECT_EQ(
      labels({{"totalPaid", "250.00"}, {"discountTotal", "30.00"}, {"taxTotal", "12.00"}}),
      (QStringList{QStringLiteral("Subtotal ৳1,180.00"), QStringLiteral("Discounts − ৳30.00"),
                   QStringLiteral("Shipping ৳70.00"), QStringLiteral("Tax ৳12.00"), QStringLiteral("Total ৳1,250.00"),
                   QStringLiteral("Paid ৳250.00"), QStringLiteral("Still owed ৳1,000.00")}));
}

TEST(OrderCards, GatewayRefundIsTheLastCapturedGatewayPaymentAndNeverMoreThanItCaptured) {
  // The captures add up to the paid total: 400 + 300 + 550 = 1250. The cash payment comes last, so
  // choosing simply the last payment would pick the wrong one.
  const Json two = Json::array({test::paymentJson("p-1", "BKASH", "CAPTURED", "400.00", {{"providerRef", "bk-1"}}),
                                test::paymentJson("p-2", "NAGAD", "CAPTURED", "300.00", {{"providerRef", "ng-1"}}),
                                test::paymentJson("p-3", "COD", "CAPTURED", "550.00")});
  const Json paid{{"payments", two}, {"totalPaid", "1250.00"}};
  struct Case {
    const char* name;
    Json order;
    bool canRefund;
    const char* gateway;  // nullptr: no gateway refund
  };
  // In the last case the refund's provider reference "ng-1" ties it to the Nagad payment, leaving
  // 300 - 300 = 0. The card then offers no gateway refund, and does not fall back to the bKash
  // payment that still holds 400. In the case before it, the order's refunded total alone closes
  // the refund: 1250 - 1250 = 0.
  const Case cases[] = {
      {"the last gateway payment", paid, true, "Nagad"},
      {"without the right", paid, false, nullptr},
      {"cash and by-hand payments are no gateway",
       {{"payments", Json::array({test::paymentJson("p-1", "COD", "CAPTURED", "500"),
                                  test::paymentJson("p-2", "MANUAL", "CAPTURED", "500")})},
        {"totalPaid", "1000.00"}},
       true,
       nullptr},
      {"a gateway payment not captured",
       {{"payments", Json::array({test::paymentJson("p-1", "BKASH", "PENDING", "500")})}, {"totalPaid", "500.00"}},
       true,
       nullptr},
      {"the order refunded in full", test::merged(paid, {{"totalRefunded", "1250.00"}}), true, nullptr},
      {"that payment refunded in full",
       test::merged(paid, {{"totalRefunded", "300.00"},
                           {"refunds", Json::array({Json{{"id", "r-1"},
                                                         {"amount", "300.00"},
                                                         {"currency", "BDT"},
                                                         {"status", "COMPLETED"},
                                                         {"providerRef", "ng-1"},
                                                         {"createdAt", "2026-12-15T10:00:00.000Z"}}})}}),
       true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaymentsCardView v = paymentsCardView(kStrings, test::order(c.order), false, false, c.canRefund);
    EXPECT_EQ(v.gateway.has_value(), c.gateway != nullptr);
    // The label is compared only where a gateway is expected; in the other cases its absence is
    // the whole check.
    if (c.gateway) {
      EXPECT_EQ(v.gatewayLabel, QString::fromUtf8(c.gateway));
    }
  }
  // The order still holds 1250, but the Nagad payment captured 300 of it.
  const api::AppOrderDetailDto order = test::order(paid);
  // Index 1 is the Nagad payment. The limit is the smaller of what the order still holds and what
  // this payment captured: 1250 against 300 gives 300.
  EXPECT_EQ(gatewayRefundable(order, order.payments->at(1)).toStdString(), "300");
}

TEST(OrderCards, PaymentRowsAndPresence) {
  // The right to refund does not bring up an empty card; the right to record a payment does, as
  // the next call shows.
  EXPECT_FALSE(paymentsCardView(kStrings, test::order(), false, false, true).shown);
  const PaymentsCardView empty = paymentsCardView(kStrings, test::order(), true, false, true);
  EXPECT_TRUE(empty.shown && empty.noPayments && empty.recordPayment);
  const PaymentsCardView v = paymentsCardView(
      kStrings,
      test::order(
          {{"payments", Json::array({test::paymentJson(
                            "p-1", "BKASH", "CAPTURED", "500.00",
                            {{"sandbox", true}, {"providerRef", "TX9"}, {"paidAt", "2026-12-15T09:00:00.000Z"}})})},
           {"refunds", Json::array({Json{{"id", "r-1"},
                                         {"amount", "50.00"},
                                         {"currency", "BDT"},
                                         {"status", "PENDING"},
                                         {"createdAt", "2026-12-15T11:00:00.000Z"}}})}}),
      false, false, false);
  // A sandbox payment is marked "Test" beside the gateway's name, so that it is not taken for real
  // money.
  EXPECT_EQ(v.payments[0].title, QStringLiteral("bKash · Test"));
  EXPECT_EQ(v.payments[0].sub, QStringLiteral("Paid · TX9 · 15/12/2026, 15:00"));
  // The title is "Refunded" even while the refund is pending, so the line below it has to carry
  // the real state. This refund has no provider reference, and that part is skipped without
  // leaving an empty separator.
  EXPECT_EQ(v.refunds[0].title, QStringLiteral("Refunded"));
  EXPECT_EQ(v.refunds[0].sub, QStringLiteral("Payment pending · 15/12/2026, 17:00"));
  EXPECT_EQ(v.refunds[0].amount, QStringLiteral("− ৳50.00"));
}

// A payment's or refund's own state reads as words in both languages, never as its code.
TEST(OrderCards, PaymentAndRefundStatesReadAsLabels) {
  const MobileStrings bengali{PosStrings(QStringLiteral("bn"))};
  struct Case {
    const char* name;
    std::optional<QString> code;
    QString english;
    QString bangla;
  };
  // PENDING has no wording of its own for a payment record and uses the order's payment status
  // label. An unknown code is shown unchanged, and a missing one gives empty text.
  const Case cases[] = {
      {"captured, the payment's own state", QStringLiteral("CAPTURED"), QStringLiteral("Paid"),
       QStringLiteral("পরিশোধিত")},
      {"authorised", QStringLiteral("AUTHORIZED"), QStringLiteral("Authorised"), QStringLiteral("অনুমোদিত")},
      {"a refund completed", QStringLiteral("COMPLETED"), QStringLiteral("Completed"), QStringLiteral("সম্পন্ন")},
      {"a code of the order's table keeps its label", QStringLiteral("PENDING"), QStringLiteral("Payment pending"),
       QStringLiteral("পেমেন্ট অপেক্ষমাণ")},
      {"an unknown code as it comes", QStringLiteral("ON_HOLD"), QStringLiteral("ON_HOLD"), QStringLiteral("ON_HOLD")},
      {"none", std::nullopt, QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paymentRecordStatusLabel(kStrings, c.code), c.english);
    EXPECT_EQ(paymentRecordStatusLabel(bengali, c.code), c.bangla);
  }
}

TEST(OrderCards, TimelineNewestFirstAtMostThirtyWithFulfilmentTitles) {
  Json history = Json::array();
  // Days run from 1 to 28 and start again at 1, so the entries are not in date order and some
  // share a time. Entry 39 falls on day 39 % 28 + 1 = 12, late enough to stay among the newest
  // thirty.
  for (int i = 0; i < 40; ++i) {
    history.push_back(Json{
        {"field", i == 39 ? "fulfillment" : "STATUS"},
        {"toValue", i == 39 ? "PARTIAL_SHIPPED" : "CONFIRMED"},
        {"createdAt", QStringLiteral("2026-12-%1T08:00:00.000Z").arg(i % 28 + 1, 2, 10, QChar(u'0')).toStdString()}});
  }
  // Entry 0 gets the latest date of all, so simply reversing the list would not put it on top.
  history[0]["field"] = "payment";
  history[0]["toValue"] = "PAID";
  history[0]["createdAt"] = "2026-12-31T08:00:00.000Z";
  const std::vector<TimelineRowView> rows =
      timelineRows(kStrings, api::AppOrderDetailDto::fromJson(test::orderJson({{"history", history}})).history);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].when, QStringLiteral("31/12/2026, 14:00"));
  EXPECT_NE(rows[0].title, QStringLiteral("PAID"));
  // The fulfilment entry is the last one in the input, so cutting to thirty before sorting would
  // lose it and fail this check.
  bool fulfilment = false;
  for (const TimelineRowView& r : rows) fulfilment |= r.title == QStringLiteral("Fulfilment: partial shipped");
  EXPECT_TRUE(fulfilment);
}

TEST(OrderCards, ANewerOrderNeverOverwritesAnUnsavedNote) {
  const std::optional<QString> old = QStringLiteral("call first");
  const std::optional<QString> changed = QStringLiteral("fragile");
  // The flag says the text has unsaved typing, and then the typed text wins even though the stored
  // note changed from the old to the new value.
  EXPECT_EQ(noteAfterRefresh(QStringLiteral("typing…"), true, old, changed), QStringLiteral("typing…"));
  EXPECT_EQ(noteAfterRefresh(QStringLiteral("call first"), false, old, changed), QStringLiteral("fragile"));
  EXPECT_EQ(noteAfterRefresh(QStringLiteral("call first"), false, old, old), QStringLiteral("call first"));
  // A note removed on the server clears an untouched field instead of leaving the old text there.
  EXPECT_EQ(noteAfterRefresh(QStringLiteral("call first"), false, old, std::nullopt), QString());
}

}  // namespace
}  // namespace ivrelt
