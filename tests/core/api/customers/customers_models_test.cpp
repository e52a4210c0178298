// Customer models: a customer reads back as sent, what a reply must hold to read, and what an
// unknown value or a missing optional key reads as.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/models/customers.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using test::expectSpoiledReadFailures;
using test::readFailure;

// Feeds JSON payloads to the customer, statistics and message history models and checks both
// directions, reading and writing back. Three builders give complete payloads, and the tests copy
// one, then remove or change a key to reach the case they want. Two kinds of surprise are kept
// apart: an unlisted enum text still reads, as an unknown value, while a missing required key or a
// wrong JSON type fails the whole reply.
Json fullCustomerJson() {
  return Json::parse(R"({"id": "c-1", "status": "ACTIVE", "ordersCount": 3, "totalSpent": "4250.00", "guest": false,
    "createdAt": "2026-01-05T04:00:00.000Z", "email": "rahim@example.test", "phone": "+8801711000000",
    "firstName": "Rahim", "lastName": "Uddin", "lastOrderAt": "2026-12-01T10:00:00.250Z",
    "acquisitionSource": "WEB", "city": "Dhaka"})");
}

// Money is text and the counts and rate are numbers. The rate 0.375 is three eighths, which a
// double holds exactly, so a test may compare it with plain equality.
Json statsJson() {
  return Json::parse(R"({"from": "2026-11-15T18:00:00.000Z", "to": "2026-12-15T09:30:00.000Z", "newCustomers": 12,
    "active": 30, "returning": 9, "repeatRate": 0.375, "totalSpent": "125000.00", "averageSpend": "4166.67",
    "currency": "BDT", "series": [{"date": "2026-12-14T18:00:00.000Z", "count": 2}]})");
}

// One message with its optional keys filled in, so that a round trip shows a key dropped on the
// way.
Json historyJson() {
  return Json::parse(R"({"data": [{"id": "m-1", "channel": "SMS", "direction": "OUTBOUND", "kind": "AUTOMATIC",
    "images": [], "status": "DELIVERED", "at": "2026-12-01T10:00:00.000Z", "canResend": false,
    "label": "Order confirmation", "subject": "Your order", "text": "Thanks", "error": "none",
    "openedAt": "2026-12-01T10:05:00.000Z", "clickedAt": "2026-12-01T10:06:00.000Z", "orderId": "o-1",
    "threadId": "t-1", "sentByUserId": "u-1"}], "nextBefore": "opaque:cursor/1"})");
}

TEST(CustomerModels, ACustomerAndItsHistoryReadBackAsSent) {
  test::expectRoundTrip<CustomerDto>(fullCustomerJson());
  test::expectRoundTrip<CustomerStatsDto>(statsJson());
  test::expectRoundTrip<MessageHistoryPageDto>(historyJson());
}

TEST(CustomerModels, OptionalKeysMayBeMissingAndNumbersStayAsSent) {
  // What is left after the loop is id, status, ordersCount, totalSpent, guest and createdAt, which
  // are enough for a customer to read.
  Json bare = fullCustomerJson();
  for (const char* k : {"email", "phone", "firstName", "lastName", "lastOrderAt", "acquisitionSource", "city"}) {
    bare.erase(k);
  }
  const auto customer = CustomerDto::fromJson(bare);
  EXPECT_FALSE(customer.email || customer.phone || customer.firstName || customer.lastName || customer.lastOrderAt ||
               customer.acquisitionSource || customer.city);
  // Comparing the dumps shows that a missing key is left out again on writing, and not written as
  // null or as an empty text.
  EXPECT_EQ(customer.toJson().dump(), bare.dump());

  const auto stats = CustomerStatsDto::fromJson(statsJson());
  EXPECT_EQ(stats.repeatRate.toDouble(), 0.375);
  EXPECT_EQ(CustomerDto::fromJson(fullCustomerJson()).ordersCount.toInt64(), 3);

  // In this response null for data or meta reads as absent. That is looser than the statistics
  // model, where a null series is an error.
  const auto empty = GetApiV1AppCustomersResponse::fromJson(Json{{"data", nullptr}, {"meta", nullptr}});
  EXPECT_FALSE(empty.data || empty.meta);

  Json history = historyJson();
  // Two enum fields get texts outside their lists. The page must still read, with those two
  // unknown and the direction beside them unaffected.
  history["data"][0]["channel"] = "WHATSAPP";
  history["data"][0]["kind"] = "BROADCAST";
  const auto page = MessageHistoryPageDto::fromJson(history);
  EXPECT_TRUE(page.data[0].channel.isUnknown());
  EXPECT_TRUE(page.data[0].kind.isUnknown());
  EXPECT_EQ(page.data[0].direction, MessageHistoryItemDtoDirection::outbound);
  EXPECT_EQ(page.nextBefore, QStringLiteral("opaque:cursor/1"));

  // A null cursor reads as no cursor, and an empty list is a valid page.
  const auto last = MessageHistoryPageDto::fromJson(Json{{"data", Json::array()}, {"nextBefore", nullptr}});
  EXPECT_TRUE(last.data.empty());
  EXPECT_FALSE(last.nextBefore);

  EXPECT_EQ(SortBy4::fromJson(QStringLiteral("totalSpent")), SortBy4::totalSpent);
  // The wire text and the enumerator differ here: "new" maps to valueNew.
  EXPECT_EQ(Segment::fromJson(QStringLiteral("new")), Segment::valueNew);
  EXPECT_TRUE(Segment::fromJson(QStringLiteral("vip")).isUnknown());
}

TEST(CustomerModels, AReplyFailsWholeNamingTheInnermostModelAndKey) {
  // The error names the model that was being read when it failed. A fault inside a row is
  // therefore reported as CustomerDto with its key, not as the response's data. When the row is
  // itself a string there is no customer to look into, and the response and its data key are named
  // instead.
  expectSpoiledReadFailures<GetApiV1AppCustomersResponse>(
      Json{{"data", Json::array({fullCustomerJson()})}},
      {{"no guest flag", [](Json& p) { p["data"][0].erase("guest"); }, "CustomerDto", "guest"},
       {"spend as a number", [](Json& p) { p["data"][0]["totalSpent"] = 4250; }, "CustomerDto", "totalSpent"},
       {"orders as text", [](Json& p) { p["data"][0]["ordersCount"] = "3"; }, "CustomerDto", "ordersCount"},
       {"last order time that does not parse", [](Json& p) { p["data"][0]["lastOrderAt"] = "last week"; },
        "CustomerDto", "lastOrderAt"},
       {"a row that is no object", [](Json& p) { p["data"][0] = "c-1"; }, "GetApiV1AppCustomersResponse", "data"}});
  // A fault in a day of the series is reported under DailyCustomersDto, while a null series
  // belongs to the statistics model itself.
  expectSpoiledReadFailures<CustomerStatsDto>(
      statsJson(), {{"no currency", [](Json& s) { s.erase("currency"); }, "CustomerStatsDto", "currency"},
                    {"day without count", [](Json& s) { s["series"][0].erase("count"); }, "DailyCustomersDto", "count"},
                    {"series null", [](Json& s) { s["series"] = nullptr; }, "CustomerStatsDto", "series"}});
  // Tolerance for unknown values covers text only. A channel of "WHATSAPP" reads as unknown, but
  // the number 1 fails; likewise the cursor may be null but not 5.
  expectSpoiledReadFailures<MessageHistoryPageDto>(
      historyJson(),
      {{"no data", [](Json& h) { h.erase("data"); }, "MessageHistoryPageDto", "data"},
       {"message without images", [](Json& h) { h["data"][0].erase("images"); }, "MessageHistoryItemDto", "images"},
       {"channel as a number", [](Json& h) { h["data"][0]["channel"] = 1; }, "MessageHistoryItemDto", "channel"},
       {"cursor as a number", [](Json& h) { h["nextBefore"] = 5; }, "MessageHistoryPageDto", "nextBefore"}});
}

}  // namespace
}  // namespace ivrelt::api
