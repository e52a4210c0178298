// Gateway models: the renamed key, free settings, request bodies, unknown values and failures.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/api/api_fixtures.h"
#include "core/api/generated/models/payments.h"
#include "support/read_failure.h"

namespace ivrelt::api {
namespace {

// Tests the payment models without any network: sample JSON is read with fromJson, fields are
// checked, and the result of toJson is compared, often as dumped text. This helper and the next
// take the sample by value and return a changed copy, so the constants below can be shared by the
// tests without one affecting another. Request models are only written, never read, and the last
// test goes through documents with a fault and the model and key each must name.
Json paymentsModelsWith(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}
// Erasing a key that is not there changes nothing, so a misspelt key leaves the sample whole and
// the expected read failure does not come.
Json paymentsModelsWithout(Json j, const char* key) {
  j.erase(key);
  return j;
}

// Has no settings key, so it serves as the bare connection; tests add settings or damage single
// keys on a copy.
const Json kConnection = Json::parse(R"({"id": "pc1", "provider": "BANK_TRANSFER", "label": "Bank",
    "displayName": "", "status": "ACTIVE", "enabled": true, "sandbox": false, "position": 3,
    "credentialHint": "", "setupNotes": "", "egressIp": "", "createdAt": "2026-01-01T00:00:00Z"})");
// Leaves the order out, which is allowed, but carries events and refunds as empty lists because
// both are required.
const Json kDetail = Json::parse(R"({"id": "pay1", "provider": "SEND_MONEY", "status": "CAPTURED", "sandbox": false,
    "attempt": 2, "amount": "1250.00", "currency": "BDT", "createdAt": "2026-03-01T10:00:00Z",
    "events": [], "refunds": []})");
// Carries no order number, which the row test uses to show that the field may be absent.
const Json kRow = Json::parse(R"({"id": "pay1", "orderId": "o1", "provider": "BKASH", "status": "PENDING",
    "sandbox": true, "attempt": 1, "amount": "10.00", "currency": "BDT", "createdAt": "2026-03-01T10:00:00Z"})");
// The totals agree with each other: 30.00 captured less 0.60 in fees and nothing refunded leaves
// 29.40 net.
const Json kStats = Json::parse(R"({"days": 30, "byProvider": [],
    "totals": {"attempts": 4, "captured": 3, "grossCaptured": "30.00", "fees": "0.60", "refunded": "0", "net": "29.40"},
    "pending": {"count": 1, "oldestSeconds": 720}, "series": []})");

// The member is called requiredValue, but its JSON key is "required". Reading and writing each
// have to translate the name, and the comparison of the dumped text covers both.
TEST(GatewayModels, TheRequiredFlagTravelsUnderItsOwnKey) {
  const Json field = Json::parse(R"({"key": "appKey", "label": "App key", "secret": true, "required": true})");
  const auto read = GatewayCredentialFieldDto::fromJson(field);
  EXPECT_TRUE(read.requiredValue);
  EXPECT_EQ(read.toJson().dump(), field.dump()) << "four keys, \"required\" and never \"requiredValue\"";

  Json entry = Json::parse(R"({"provider": "UNLISTED_PAY", "label": "X",
      "capabilities": {"redirect": true, "partialRefund": false, "refundOnce": true, "statusQuery": true,
                       "ipn": false, "sandbox": true, "emi": false}})");
  // This schema entry carries the optional help text that the field above lacks. The two keys are
  // added after the parse in the order the model writes them, because the entry is compared as
  // text below.
  entry["credentialSchema"] = Json::array({paymentsModelsWith(field, "help", "From the merchant panel")});
  entry["setupNotes"] = "";
  const auto catalogue = GatewayCatalogueEntryDto::fromJson(entry);
  EXPECT_TRUE(catalogue.provider.isUnknown());
  EXPECT_EQ(catalogue.toJson().dump(), entry.dump()) << "an unknown provider goes back as it came";
  // The same entry with only its provider changed, so the unknown result above can be put down to
  // the name alone.
  entry["provider"] = "STRIPE";
  EXPECT_EQ(GatewayCatalogueEntryDto::fromJson(entry).provider, GatewayCatalogueEntryDtoProvider::stripe);
}

// Settings are free JSON: an object, a bare text and an array all pass through unread. Without the
// key, the field stays empty and is not written.
TEST(GatewayModels, ConnectionSettingsStayAsTheyCame) {
  const auto bare = PaymentConnectionDto::fromJson(kConnection);
  EXPECT_EQ(bare.provider, PaymentConnectionDtoProvider::bankTransfer);
  EXPECT_FALSE(bare.settings.has_value());
  EXPECT_FALSE(bare.toJson().contains("settings"));

  // In the object, "b" stands before "a" on purpose of the check: a writer that sorted keys would
  // give a different text and fail.
  for (const Json& settings : {Json::parse(R"({"maxAmount": 50000, "instructions": "A/C 123", "x": {"b": 1, "a": 2}})"),
                               Json("plain"), Json::array({1, "two"})}) {
    SCOPED_TRACE(settings.dump());
    const auto read = PaymentConnectionDto::fromJson(paymentsModelsWith(kConnection, "settings", settings));
    const Json written = read.toJson();
    EXPECT_EQ(written["settings"].dump(), settings.dump());
    // Reading the written form again must give an equal model, so nothing is lost on the second
    // pass either.
    EXPECT_EQ(PaymentConnectionDto::fromJson(written), read);
    EXPECT_NE(read, bare) << "settings take part in equality";
  }
  EXPECT_TRUE(PaymentConnectionDto::fromJson(paymentsModelsWith(kConnection, "status", "PAUSED")).status.isUnknown());
}

// A new connection is written as not enabled although the request never sets that field, and its
// settings are an object even when there is nothing in them.
TEST(GatewayModels, ConnectRequestsAlwaysStartHiddenWithASettingsObject) {
  CreatePaymentConnectionDto create{.provider = CreatePaymentConnectionDtoProvider::bankTransfer,
                                    .credentials = {},
                                    .sandbox = true,
                                    .settings = AnyJson(Json::object())};
  EXPECT_EQ(create.toJson().dump(), R"({"provider":"BANK_TRANSFER","credentials":{},"sandbox":true,)"
                                    R"("enabled":false,"settings":{}})");
  // Setting the display name later does not put it last: it is written between enabled and
  // settings, since the model and not the order of assignment fixes the key order.
  create.displayName = "Bank";
  create.settings = AnyJson(Json::parse(R"({"instructions": "A/C 1", "minAmount": 100.5})"));
  EXPECT_EQ(create.toJson().dump(), R"({"provider":"BANK_TRANSFER","credentials":{},"sandbox":true,)"
                                    R"("enabled":false,"displayName":"Bank",)"
                                    R"("settings":{"instructions":"A/C 1","minAmount":100.5}})");
  // A false that was set is sent, while the unset fields of the update stay out.
  EXPECT_EQ((UpdatePaymentConnectionDto{.enabled = false}.toJson().dump()), R"({"enabled":false})");
}

// The text form of a model may end up in logs or messages, so both the create and the update
// request must mask their credentials there.
TEST(GatewayModels, SecretsNeverShowInTheTextForm) {
  const QString texts[] = {
      CreatePaymentConnectionDto{.provider = CreatePaymentConnectionDtoProvider::bkash,
                                 .credentials = {{"appSecret", "APP-SECRET"}, {"password", "PW-SECRET"}},
                                 .sandbox = false,
                                 .settings = AnyJson(Json::object())}
          .toString(),
      UpdatePaymentConnectionDto{.credentials = JsonMap<QString>{{"appSecret", "APP-SECRET"}}}.toString(),
  };
  for (const auto& text : texts) {
    // Each secret value here ends in SECRET, so one search covers them all. The search minds case,
    // so the key name appSecret would not trip it.
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
    // Requires the mask itself, so that a text form which merely left the credentials out would
    // not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("***"))) << text.toStdString();
  }
}

// Past events are kept as free JSON, while an order that is null counts as absent and is not
// written back.
TEST(PaymentModels, DetailsKeepTheirHistoryAndLeaveAnAbsentOrderOut) {
  Json detail = kDetail;
  // The four entries are a text, a number, an object and a null, so a reader that expected
  // objects, or skipped nulls, would fail the comparison below.
  detail["events"] =
      Json::parse(R"(["created", 7, {"event": "PAID", "at": "2026-03-01T10:01:00Z", "extra": [1]}, null])");
  detail["order"] = nullptr;
  const auto read = PaymentDetailDto::fromJson(detail);
  EXPECT_EQ(read.provider, PaymentDetailDtoProvider::sendMoney);
  EXPECT_FALSE(read.order.has_value());
  const Json written = read.toJson();
  EXPECT_FALSE(written.contains("order"));
  EXPECT_EQ(written["events"].dump(), detail["events"].dump());

  // Provider names are matched by exact case: "bkash" is unknown, although "BKASH" is what the
  // sample row carries.
  const auto row = PaymentRowDto::fromJson(paymentsModelsWith(kRow, "provider", "bkash"));
  EXPECT_TRUE(row.provider.isUnknown());
  EXPECT_EQ(row.status, PaymentRowDtoStatus::pending);
  EXPECT_FALSE(row.orderNumber.has_value());

  const auto paid = PaymentReturnResultDto::fromJson(Json{{"status", "PAID"}});
  EXPECT_EQ(paid.status, PaymentReturnResultDtoStatus::paid);
  EXPECT_FALSE(paid.orderNumber || paid.orderId || paid.message);
  EXPECT_EQ(paid.toJson().dump(), R"({"status":"PAID"})");
  EXPECT_TRUE(PaymentReturnResultDto::fromJson(Json{{"status", "AUTHORIZED"}}).status.isUnknown());
  // Pins the number of listed statuses and the first of them, so adding a status or putting
  // another in front shows up here.
  EXPECT_EQ(PaymentStatusFilter::valuesDefined().size(), 7u);
  EXPECT_EQ(PaymentStatusFilter::valuesDefined().front(), PaymentStatusFilter::initiated);
}

// The rate is not worked out from the counts: with 3 of 4 attempts captured and no rate sent, the
// field stays empty and the written form has no such key.
TEST(PaymentModels, FiguresWriteTheRateOnlyWhenSent) {
  Json stats = kStats;
  stats["byProvider"] = Json::parse(R"([{"provider": "NAGAD", "attempts": 4, "captured": 3, "failed": 1,
      "abandoned": 0, "grossCaptured": "30.00", "fees": "0.60", "refunded": "0", "net": "29.40"}])");
  const auto read = PaymentStatsDto::fromJson(stats);
  ASSERT_EQ(read.byProvider.size(), 1u);
  EXPECT_FALSE(read.byProvider[0].conversionRate.has_value());
  EXPECT_FALSE(read.byProvider[0].toJson().contains("conversionRate"));
  EXPECT_EQ(read.toJson().dump(), stats.dump());
}

TEST(RefundModels, AmountsGoAsTextWithTwoDecimalsAndAbsentFieldsStayOut) {
  // Typed amount first, then the text sent. Short amounts are padded, "99.5" to "99.50", and a
  // half is rounded up: "0.005" gives "0.01", where rounding to the even digit would give "0.00".
  const std::pair<const char*, const char*> amounts[] = {{"1250", "1250.00"}, {"99.5", "99.50"}, {"0.005", "0.01"}};
  for (const auto& [typed, sent] : amounts) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma between the two initialisers.
    EXPECT_EQ((PaymentRefundInputDto{.amount = QString::fromUtf8(typed), .reason = "r"}.toJson().dump()),
              std::string(R"({"amount":")") + sent + R"(","reason":"r"})");
  }
  // The time carries milliseconds because that is how the model writes it, and the row is compared
  // as text.
  const Json row = Json::parse(R"({"id": "r1", "orderId": "o1", "amount": "5.00", "currency": "BDT",
      "status": "COMPLETED", "createdAt": "2026-03-01T10:00:00.000Z"})");
  const auto read = PaymentRefundRowDto::fromJson(row);
  EXPECT_EQ(read.status, PaymentRefundRowDtoStatus::completed);
  EXPECT_EQ(read.toJson().dump(), row.dump());
  EXPECT_TRUE(RefundResponseDto::fromJson(Json::parse(R"({"id": "r", "amount": "1.00", "currency": "BDT",
      "status": "REVERSED"})"))
                  .status.isUnknown());
}

// Each case reads a document with a fault and names the model and key expected in the error. A key
// can be at fault by being missing, by being null, as with the display name, or by having the
// wrong type, as with a required flag sent as "yes".
TEST(PaymentModels, ReadFailuresNameTheModelAndKey) {
  const test::ReadFailureCase cases[] = {
      {"credential field without its required flag",
       [] { GatewayCredentialFieldDto::fromJson(Json::parse(R"({"key": "k", "label": "K", "secret": false})")); },
       "GatewayCredentialFieldDto", "required"},
      {"required flag as text",
       [] {
         GatewayCredentialFieldDto::fromJson(
             Json::parse(R"({"key": "k", "label": "K", "secret": false, "required": "yes"})"));
       },
       "GatewayCredentialFieldDto", "required"},
      {"connection with a null display name",
       [] { PaymentConnectionDto::fromJson(paymentsModelsWith(kConnection, "displayName", nullptr)); },
       "PaymentConnectionDto", "displayName"},
      {"connection without its hint",
       [] { PaymentConnectionDto::fromJson(paymentsModelsWithout(kConnection, "credentialHint")); },
       "PaymentConnectionDto", "credentialHint"},
      {"connection without setup notes",
       [] { PaymentConnectionDto::fromJson(paymentsModelsWithout(kConnection, "setupNotes")); }, "PaymentConnectionDto",
       "setupNotes"},
      {"connection without its egress address",
       [] { PaymentConnectionDto::fromJson(paymentsModelsWithout(kConnection, "egressIp")); }, "PaymentConnectionDto",
       "egressIp"},
      {"detail without events", [] { PaymentDetailDto::fromJson(paymentsModelsWithout(kDetail, "events")); },
       "PaymentDetailDto", "events"},
      {"detail without refunds", [] { PaymentDetailDto::fromJson(paymentsModelsWithout(kDetail, "refunds")); },
       "PaymentDetailDto", "refunds"},
      {"a refund of a detail without its time",
       [] {
         // The detail itself is complete and the fault lies in its one refund, so the nested model
         // is named and not the detail.
         PaymentDetailDto::fromJson(paymentsModelsWith(kDetail, "refunds", Json::parse(R"([{"id": "r", "amount": "1.00",
             "currency": "BDT", "status": "PENDING"}])")));
       },
       "PaymentRefundSummaryDto", "createdAt"},
      {"an order reference without a phone",
       [] {
         // The order may be absent as a whole, but once it is there its own required keys apply,
         // and this one has no phone.
         PaymentDetailDto::fromJson(paymentsModelsWith(kDetail, "order", Json{{"id", "o1"}, {"orderNumber", "10"}}));
       },
       "PaymentOrderRefDto", "phone"},
      {"row whose attempt is text", [] { PaymentRowDto::fromJson(paymentsModelsWith(kRow, "attempt", "1")); },
       "PaymentRowDto", "attempt"},
      {"a page without meta",
       [] {
         // The row inside is a good one, which leaves the missing meta as the fault.
         PaymentListDto::fromJson(Json{{"data", Json::array({kRow})}});
       },
       "PaymentListDto", "meta"},
      {"figures without a series", [] { PaymentStatsDto::fromJson(paymentsModelsWithout(kStats, "series")); },
       "PaymentStatsDto", "series"},
      {"fees as a number",
       [] {
         // The helpers change only top-level keys, so a fault inside totals needs its own copy of
         // the sample. The fee 0.6 is a number where the model expects text such as "0.60".
         Json stats = kStats;
         stats["totals"]["fees"] = 0.6;
         PaymentStatsDto::fromJson(stats);
       },
       "PaymentTotalsDto", "fees"},
      {"a refund row whose amount is a number",
       [] {
         // The amount is the number 5, while the refund row accepted earlier has the text "5.00".
         PaymentRefundRowDto::fromJson(Json::parse(R"({"id": "r1", "orderId": "o1", "amount": 5, "currency": "BDT",
             "status": "FAILED", "createdAt": "2026-03-01T10:00:00Z"})"));
       },
       "PaymentRefundRowDto", "amount"},
      {"a refund answer without its status",
       [] { RefundResponseDto::fromJson(Json::parse(R"({"id": "r", "amount": "1.00", "currency": "BDT"})")); },
       "RefundResponseDto", "status"},
  };
  test::expectReadFailures(cases);
}

}  // namespace
}  // namespace ivrelt::api
