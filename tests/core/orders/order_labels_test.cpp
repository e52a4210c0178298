/*
 * Checks the texts and tones shown for the codes of orders, payments, shipments, sources and fraud
 * reasons, in English and Bengali. A parameterized suite takes one LabelCase per code and calls
 * its label function with both string tables: a code with a key must give the Bengali table's
 * text, a fixed text must be the same in both languages. The plain tests after it cover tones,
 * traffic, placement, ratios and attribution, which do not fit that shape. Codes in the suite
 * match by exact case, whereas attribution ignores case.
 */
#include "core/orders/order_labels.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "l10n/mobile_strings.h"

namespace ivrelt {

// Makes gtest show a tone by its name when a comparison fails. gtest finds it by
// argument-dependent lookup, so it has to stay in the namespace of Tone, outside the unnamed one
// below.
void PrintTo(Tone tone, std::ostream* os) { *os << toneName(tone).toStdString(); }

namespace {

// Shared by the tests in this file. Both are const, so no test can change what another one reads.
const MobileStrings kOrderLabelsEnglish{PosStrings(QStringLiteral("en"))};
const MobileStrings kOrderLabelsBengali{PosStrings(QStringLiteral("bn"))};

QString orderLabelsQ(const char* text) { return QString::fromUtf8(text); }
// Wraps the text in an optional, so that a row can hold either a code or std::nullopt.
std::optional<QString> code(const char* text) { return orderLabelsQ(text); }

using LabelFn = std::function<QString(const MobileStrings&, const OptionalCode&)>;

// One code of a translated table: its key, its English text, and for unknown codes the text
// both languages show.
struct LabelCase {
  // Appears only in the printed name of a row. The function that is called is label, so the two
  // have to be kept in step by hand.
  const char* fn;
  LabelFn label;
  // nullopt stands for a code that is missing, and the rows that use it expect an empty text.
  std::optional<QString> code;
  const char* key;      // nullptr: a fixed text in every language
  const char* english;  // the expected text
};

// Names the failing row, for example orderStatus(PENDING), or orderStatus(none) when there is no
// code.
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.fn << "(" << (c.code ? c.code->toStdString() : "none") << ")";
}

// Needs no state of its own. It gives the one test body below a name to which the groups of rows
// attach.
class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, ReadsItsKeyInEachLanguageOrAFixedText) {
  const LabelCase& c = GetParam();
  // The English text is typed out in the row, while the Bengali one is looked up by key. A new
  // English wording therefore needs its row changed here, and a new Bengali wording does not.
  EXPECT_EQ(c.label(kOrderLabelsEnglish, c.code), orderLabelsQ(c.english));
  if (c.key != nullptr) {
    EXPECT_EQ(c.label(kOrderLabelsBengali, c.code), PosStrings(QStringLiteral("bn"))(QString::fromLatin1(c.key)));
    // The comparison by key would also pass if the Bengali table held the English text, since both
    // sides would read the same entry. This check catches such an untranslated entry.
    EXPECT_NE(c.label(kOrderLabelsBengali, c.code), orderLabelsQ(c.english)) << "the Bengali table has its own text";
  } else {
    // Brand names and codes without a label have no entry to translate, so Bengali must show the
    // same text as English.
    EXPECT_EQ(c.label(kOrderLabelsBengali, c.code), orderLabelsQ(c.english));
  }
}

// Each function is stored as a LabelFn, so rows for different functions fit one struct and one
// test body.
const LabelFn orderStatus = orderStatusLabel;
const LabelFn paymentStatus = paymentStatusLabel;
const LabelFn providerLabel = paymentProviderLabel;
const LabelFn shipmentStatus = shipmentStatusLabel;
const LabelFn sourceOfOrderLabel = sourceLabel;
const LabelFn fraudReason = fraudReasonLabel;
// courierName takes no string table, so the lambda drops that argument. A courier's name cannot
// vary by language, which is why the courier rows have a null key.
const LabelFn courier = [](const MobileStrings&, const OptionalCode& c) { return courierName(c); };

// The last three rows are the fallbacks. ON_HOLD has no label and is shown as it came, lower-case
// pending is not taken for PENDING, and a missing code gives an empty text.
INSTANTIATE_TEST_SUITE_P(
    OrderStatus, LabelTest,
    ::testing::Values(LabelCase{"orderStatus", orderStatus, code("PENDING"), "m.statusPENDING", "Pending"},
                      LabelCase{"orderStatus", orderStatus, code("CONFIRMED"), "m.statusCONFIRMED", "Confirmed"},
                      LabelCase{"orderStatus", orderStatus, code("PROCESSING"), "m.statusPROCESSING", "Processing"},
                      LabelCase{"orderStatus", orderStatus, code("SHIPPED"), "m.statusSHIPPED", "Shipped"},
                      LabelCase{"orderStatus", orderStatus, code("DELIVERED"), "m.statusDELIVERED", "Delivered"},
                      LabelCase{"orderStatus", orderStatus, code("CANCELLED"), "m.statusCANCELLED", "Cancelled"},
                      LabelCase{"orderStatus", orderStatus, code("RETURN_REQUESTED"), "m.statusRETURN_REQUESTED",
                                "Return requested"},
                      LabelCase{"orderStatus", orderStatus, code("RETURNED"), "m.statusRETURNED", "Returned"},
                      LabelCase{"orderStatus", orderStatus, code("REFUNDED"), "m.statusREFUNDED", "Refunded"},
                      LabelCase{"orderStatus", orderStatus, code("ON_HOLD"), nullptr, "ON_HOLD"},
                      LabelCase{"orderStatus", orderStatus, code("pending"), nullptr, "pending"},
                      LabelCase{"orderStatus", orderStatus, std::nullopt, nullptr, ""}));

// A code alone does not decide the text: PENDING reads m.payPENDING here and gives "Payment
// pending", while the order status of the same code gives "Pending". COD and MANUAL are phrases
// and have keys, while the provider brands are fixed. PAYPAL and lower-case bkash have no label
// and come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Payment, LabelTest,
    ::testing::Values(LabelCase{"paymentStatus", paymentStatus, code("UNPAID"), "m.payUNPAID", "Unpaid"},
                      LabelCase{"paymentStatus", paymentStatus, code("PENDING"), "m.payPENDING", "Payment pending"},
                      LabelCase{"paymentStatus", paymentStatus, code("PAID"), "m.payPAID", "Paid"},
                      LabelCase{"paymentStatus", paymentStatus, code("PARTIALLY_REFUNDED"), "m.payPARTIALLY_REFUNDED",
                                "Part refunded"},
                      LabelCase{"paymentStatus", paymentStatus, code("REFUNDED"), "m.payREFUNDED", "Refunded"},
                      LabelCase{"paymentStatus", paymentStatus, code("FAILED"), "m.payFAILED", "Payment failed"},
                      LabelCase{"paymentStatus", paymentStatus, code("VOIDED"), nullptr, "VOIDED"},
                      LabelCase{"provider", providerLabel, code("COD"), "m.cashOnDeliveryShort", "Cash on delivery"},
                      LabelCase{"provider", providerLabel, code("MANUAL"), "m.manualPayment", "Recorded by hand"},
                      LabelCase{"provider", providerLabel, code("BKASH"), nullptr, "bKash"},
                      LabelCase{"provider", providerLabel, code("NAGAD"), nullptr, "Nagad"},
                      LabelCase{"provider", providerLabel, code("ROCKET"), nullptr, "Rocket"},
                      LabelCase{"provider", providerLabel, code("SSLCOMMERZ"), nullptr, "SSLCommerz"},
                      LabelCase{"provider", providerLabel, code("AAMARPAY"), nullptr, "aamarPay"},
                      LabelCase{"provider", providerLabel, code("STRIPE"), nullptr, "Card (Stripe)"},
                      LabelCase{"provider", providerLabel, code("PAYPAL"), nullptr, "PAYPAL"},
                      LabelCase{"provider", providerLabel, code("bkash"), nullptr, "bkash"}));

// DELIVERED, RETURNED and CANCELLED are order statuses as well, but a shipment reads its own keys,
// such as m.shipDelivered, so the two can be worded apart. MANUAL as a courier is the fixed text
// "Manual", unlike the translated phrase that the payment provider of the same code gets. LOST and
// NEW_COURIER show that unknown codes are passed through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Shipment, LabelTest,
    ::testing::Values(LabelCase{"shipmentStatus", shipmentStatus, code("DRAFT"), "m.shipDraft", "Draft"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("BOOKED"), "m.shipBooked", "Booked"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("PICKED_UP"), "m.shipPickedUp", "Picked up"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("IN_TRANSIT"), "m.shipInTransit", "In transit"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("OUT_FOR_DELIVERY"), "m.shipOutForDelivery",
                                "Out for delivery"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("DELIVERED"), "m.shipDelivered", "Delivered"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("RETURNED"), "m.shipReturned", "Returned"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("CANCELLED"), "m.shipCancelled", "Cancelled"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("FAILED"), "m.shipFailed", "Failed"},
                      LabelCase{"shipmentStatus", shipmentStatus, code("LOST"), nullptr, "LOST"},
                      LabelCase{"courier", courier, code("PATHAO"), nullptr, "Pathao"},
                      LabelCase{"courier", courier, code("REDX"), nullptr, "RedX"},
                      LabelCase{"courier", courier, code("STEADFAST"), nullptr, "Steadfast"},
                      LabelCase{"courier", courier, code("CARRYBEE"), nullptr, "Carrybee"},
                      LabelCase{"courier", courier, code("PAPERFLY"), nullptr, "Paperfly"},
                      LabelCase{"courier", courier, code("SUNDARBAN"), nullptr, "Sundarban"},
                      LabelCase{"courier", courier, code("ECOURIER"), nullptr, "eCourier"},
                      LabelCase{"courier", courier, code("OWN_FLEET"), nullptr, "Own delivery"},
                      LabelCase{"courier", courier, code("MANUAL"), nullptr, "Manual"},
                      LabelCase{"courier", courier, code("NEW_COURIER"), nullptr, "NEW_COURIER"},
                      LabelCase{"courier", courier, std::nullopt, nullptr, ""}));

// An unknown source is not shown as it came, as an unknown status is: it is put in lower case and
// its underscores become spaces, so GOOGLE_ADS gives "google ads". "Phone" differs from PHONE in
// case, takes the same path and gives "phone" and not "Phone order". API keeps its capitals, which
// shows that it has a label of its own.
INSTANTIATE_TEST_SUITE_P(
    Source, LabelTest,
    ::testing::Values(LabelCase{"source", sourceOfOrderLabel, code("STOREFRONT"), "m.srcStorefront", "Online store"},
                      LabelCase{"source", sourceOfOrderLabel, code("PHONE"), "m.srcPhone", "Phone order"},
                      LabelCase{"source", sourceOfOrderLabel, code("MANUAL"), "m.srcManual", "Added by hand"},
                      LabelCase{"source", sourceOfOrderLabel, code("POS"), "m.srcPos", "Shop counter"},
                      LabelCase{"source", sourceOfOrderLabel, code("FACEBOOK"), nullptr, "Facebook"},
                      LabelCase{"source", sourceOfOrderLabel, code("MESSENGER"), nullptr, "Messenger"},
                      LabelCase{"source", sourceOfOrderLabel, code("INSTAGRAM"), nullptr, "Instagram"},
                      LabelCase{"source", sourceOfOrderLabel, code("API"), nullptr, "API"},
                      LabelCase{"source", sourceOfOrderLabel, code("GOOGLE_ADS"), nullptr, "google ads"},
                      LabelCase{"source", sourceOfOrderLabel, code("WHATS_APP"), nullptr, "whats app"},
                      LabelCase{"source", sourceOfOrderLabel, code("Phone"), nullptr, "phone"},
                      LabelCase{"source", sourceOfOrderLabel, std::nullopt, nullptr, ""}));

// Reasons against a customer and reasons in favour go through the same function. Keys cannot be
// worked out from the codes: PHONE_VELOCITY_24H keeps its suffix in m.frPhoneVelocity24h, but
// IP_MANY_PHONES_24H reads m.frIpManyPhones. A reason without an entry falls back as a source
// does, so NEW_RULE_X still reads as words.
INSTANTIATE_TEST_SUITE_P(
    FraudReason, LabelTest,
    ::testing::Values(
        LabelCase{"fraud", fraudReason, code("PHONE_TENANT_FRAUD"), "m.frPhoneTenantFraud",
                  "You marked this phone as fraud before"},
        LabelCase{"fraud", fraudReason, code("PHONE_TENANT_RETURNS"), "m.frPhoneTenantReturns",
                  "This phone has had parcels returned to you"},
        LabelCase{"fraud", fraudReason, code("PHONE_PLATFORM_RISK"), "m.frPhonePlatformRisk",
                  "This phone has bounced orders at other shops"},
        LabelCase{"fraud", fraudReason, code("PHONE_COURIER_RTO"), "m.frPhoneCourierRto",
                  "The courier reports many returns for this phone"},
        LabelCase{"fraud", fraudReason, code("PHONE_VELOCITY_24H"), "m.frPhoneVelocity24h",
                  "Several orders from this phone in 24 hours"},
        LabelCase{"fraud", fraudReason, code("PHONE_VELOCITY_7D"), "m.frPhoneVelocity7d",
                  "Many orders from this phone this week"},
        LabelCase{"fraud", fraudReason, code("DUPLICATE_OPEN_ORDER"), "m.frDuplicateOpenOrder",
                  "Another open order from this phone"},
        LabelCase{"fraud", fraudReason, code("DUPLICATE_SAME_CART"), "m.frDuplicateSameCart",
                  "The same order was already placed from this phone"},
        LabelCase{"fraud", fraudReason, code("IP_MANY_PHONES_24H"), "m.frIpManyPhones",
                  "Several phone numbers ordered from this internet connection today"},
        LabelCase{"fraud", fraudReason, code("IP_BURST_1H"), "m.frIpBurst",
                  "Several orders from this internet connection within the hour"},
        LabelCase{"fraud", fraudReason, code("IP_REPUTATION_RISK"), "m.frIpReputation",
                  "Orders from this internet connection often come back"},
        LabelCase{"fraud", fraudReason, code("ADDRESS_IS_PHONE"), "m.frAddressIsPhone", "The address is just numbers"},
        LabelCase{"fraud", fraudReason, code("ADDRESS_TOO_SHORT"), "m.frAddressTooShort",
                  "The address is too short to deliver to"},
        LabelCase{"fraud", fraudReason, code("NAME_SUSPICIOUS"), "m.frNameSuspicious",
                  "The name does not look like a name"},
        LabelCase{"fraud", fraudReason, code("TRUSTED_CUSTOMER"), "m.frTrustedCustomer",
                  "Delivered to before, never returned"},
        LabelCase{"fraud", fraudReason, code("TRUSTED_ON_PLATFORM"), "m.frTrustedPlatform",
                  "Reliable across the platform"},
        LabelCase{"fraud", fraudReason, code("TRUSTED_BY_COURIER"), "m.frTrustedCourier",
                  "The courier reports reliable deliveries"},
        LabelCase{"fraud", fraudReason, code("MERCHANT_RULE"), "m.frMerchantRule",
                  "One of your rules added to the score"},
        LabelCase{"fraud", fraudReason, code("MERCHANT_HOLD"), "m.frMerchantHold", "Held by one of your rules"},
        LabelCase{"fraud", fraudReason, code("MERCHANT_BLOCK"), "m.frMerchantBlock",
                  "Marked fraud by one of your rules"},
        LabelCase{"fraud", fraudReason, code("MERCHANT_ALLOW"), "m.frMerchantAllow",
                  "Let through by one of your rules"},
        LabelCase{"fraud", fraudReason, code("NEW_RULE_X"), nullptr, "new rule x"},
        LabelCase{"fraud", fraudReason, std::nullopt, nullptr, ""}));

// Neutral is the tone of REFUNDED and also the answer for an unknown, wrongly cased or missing
// code. The REFUNDED row would therefore still pass if that status fell through to the fallback.
TEST(OrderLabelsTest, OrderStatusTones) {
  const struct {
    const char* status;
    Tone tone;
  } cases[] = {{"PENDING", Tone::warn},         {"CONFIRMED", Tone::info},   {"PROCESSING", Tone::info},
               {"SHIPPED", Tone::info},         {"DELIVERED", Tone::good},   {"CANCELLED", Tone::bad},
               {"RETURN_REQUESTED", Tone::bad}, {"RETURNED", Tone::bad},     {"REFUNDED", Tone::neutral},
               {"ON_HOLD", Tone::neutral},      {"delivered", Tone::neutral}};
  // The status is added to the message because two differing tones would not tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(orderStatusTone(code(c.status)), c.tone) << c.status;
  EXPECT_EQ(orderStatusTone(std::nullopt), Tone::neutral);
}

// The fallback tone is info here, where order statuses fall back to neutral. A delivered parcel
// still counts as live; of the codes listed, only RETURNED, CANCELLED and FAILED do not. LOST and
// lower-case failed are not recognised and so count as live with the tone info.
TEST(OrderLabelsTest, ShipmentTonesAndWhetherTheParcelIsStillUnderWay) {
  const struct {
    const char* status;
    Tone tone;
    bool live;
  } cases[] = {{"DRAFT", Tone::info, true},
               {"BOOKED", Tone::info, true},
               {"PICKED_UP", Tone::info, true},
               {"IN_TRANSIT", Tone::info, true},
               {"OUT_FOR_DELIVERY", Tone::warn, true},
               {"DELIVERED", Tone::good, true},
               {"RETURNED", Tone::bad, false},
               {"CANCELLED", Tone::bad, false},
               {"FAILED", Tone::bad, false},
               {"LOST", Tone::info, true},
               {"failed", Tone::info, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(shipmentStatusTone(code(c.status)), c.tone) << c.status;
    EXPECT_EQ(parcelIsLive(code(c.status)), c.live) << c.status;
  }
  // A missing code separates the two functions: the tone is the same as for an unknown code, but
  // the parcel is not live.
  EXPECT_EQ(shipmentStatusTone(std::nullopt), Tone::info);
  EXPECT_FALSE(parcelIsLive(std::nullopt));
}

// Good is the tone of organic and also the fallback, so the tone cannot tell organic from a kind
// that was not recognised. The label can: "Paid" with a capital gives nullopt and the tone good,
// where paid gives "Paid" and info.
TEST(OrderLabelsTest, TrafficIsReadInLowerCaseOnly) {
  const struct {
    std::optional<QString> kind;
    std::optional<QString> english;
    Tone tone;
  } cases[] = {{code("paid"), orderLabelsQ("Paid"), Tone::info},
               {code("organic"), orderLabelsQ("Organic"), Tone::good},
               {code("Paid"), std::nullopt, Tone::good},
               {code("referral"), std::nullopt, Tone::good},
               {std::nullopt, std::nullopt, Tone::good}};
  for (const auto& c : cases) {
    const std::string name = c.kind.value_or(orderLabelsQ("none")).toStdString();
    // Compares two optionals: for an unknown or missing kind the label must be absent, and an
    // empty text would fail.
    EXPECT_EQ(trafficLabel(kOrderLabelsEnglish, c.kind), c.english) << name;
    EXPECT_EQ(trafficTone(c.kind), c.tone) << name;
  }
  // The table above runs in English only, so this one lookup shows that the label follows the
  // strings it is given.
  EXPECT_EQ(trafficLabel(kOrderLabelsBengali, code("paid")), PosStrings(QStringLiteral("bn"))("m.trafficPaid"));
}

// A known placement wins over the source: PHONE with checkout gives "Website checkout". The
// placement other is known too, as it gives "Online store" and not "Phone order". HOME in capitals
// and search are not recognised, so the source decides, with its own fallback: GOOGLE_ADS gives
// "google ads".
TEST(OrderLabelsTest, PlacementFallsBackToTheSource) {
  const struct {
    std::optional<QString> source;
    std::optional<QString> placement;
    const char* english;
  } cases[] = {
      {code("PHONE"), code("landing_page"), "Landing page"},
      {code("PHONE"), code("product_page"), "Product page"},
      {code("PHONE"), code("checkout"), "Website checkout"},
      {code("PHONE"), code("home"), "Home page"},
      {code("PHONE"), code("other"), "Online store"},
      {code("PHONE"), std::nullopt, "Phone order"},
      {code("FACEBOOK"), code("HOME"), "Facebook"},
      {code("GOOGLE_ADS"), code("search"), "google ads"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placedOnLabel(kOrderLabelsEnglish, c.source, c.placement), orderLabelsQ(c.english)) << c.english;
  }
  // Expects the same key as the PHONE row of the Source group, so without a placement the text
  // matches the plain source label in Bengali too.
  EXPECT_EQ(placedOnLabel(kOrderLabelsBengali, code("PHONE"), std::nullopt),
            PosStrings(QStringLiteral("bn"))("m.srcPhone"));
}

TEST(OrderLabelsTest, ChangeRatio) {
  // The result is (current - previous) / previous: 120 against 100 is 20 / 100 = 0.2, and 0
  // against 50 is -50 / 50 = -1. With a negative previous number the sign turns: -30 against -20
  // is -10 / -20 = 0.5, although the number fell.
  EXPECT_DOUBLE_EQ(*changeRatio(120, 100), 0.2);
  EXPECT_DOUBLE_EQ(*changeRatio(0, 50), -1.0);
  EXPECT_DOUBLE_EQ(*changeRatio(75, 100), -0.25);
  EXPECT_DOUBLE_EQ(*changeRatio(-30, -20), 0.5);  // divides by the signed previous number
  EXPECT_DOUBLE_EQ(*changeRatio(100, 100), 0.0);
  // Nothing can be divided by zero or by a missing number, so both give nullopt. A result of 0.0
  // would be wrong, as that already means no change.
  EXPECT_EQ(changeRatio(120, 0), std::nullopt);
  EXPECT_EQ(changeRatio(120, std::nullopt), std::nullopt);
}

TEST(OrderLabelsTest, AttributionByLowerCasedSource) {
  // attributionLabel takes PosStrings directly and not the MobileStrings of the other labels, so
  // the shared constants above do not serve here.
  const PosStrings english(QStringLiteral("en"));
  struct Case {
    const char* name;
    const char* source;
    // A QString and not a literal, because two of the expected texts are read from the string
    // table by key.
    QString want;
  };
  // Case is ignored only for the match. A source without a brand or translation keeps the letters
  // it came with, apart from the first: newsLETTER gives "NewsLETTER" and not "Newsletter". The
  // whole name has to match, so tiktok_ads is not taken for tiktok and gives "Tiktok_ads".
  const Case cases[] = {
      {"brand in capitals", "FACEBOOK", QStringLiteral("Facebook")},
      {"brand with its own capitals", "tiktok", QStringLiteral("TikTok")},
      {"translated unknown", "Unknown", english("desk.analytics.sourceUnknown")},
      {"translated e-mail", "EMAIL", english("desk.analytics.sourceEmail")},
      {"no brand: first letter raised", "tiktok_ads", QStringLiteral("Tiktok_ads")},
      {"no brand: rest kept as sent", "newsLETTER", QStringLiteral("NewsLETTER")},
      {"empty stays empty", "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Qt treats a null QString and an empty one as equal, so the row with the empty source accepts
    // either.
    EXPECT_EQ(attributionLabel(english, orderLabelsQ(c.source)), c.want);
  }
  // The rows above use the English table, so this shows that a translated source follows the
  // language of the strings passed in.
  EXPECT_EQ(attributionLabel(PosStrings(QStringLiteral("bn")), QStringLiteral("direct")),
            PosStrings(QStringLiteral("bn"))("desk.analytics.sourceDirect"));
}

}  // namespace
}  // namespace ivrelt
