// The customer endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire, and the history cursor passed back untouched.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/customers.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::drop;
using test::FakeAnswer;

// Drives the generated client through a table, where a row pairs one call with the method, path,
// query and body expected for it and the answer the fake service gives back. The base fixture
// supplies the service and the client, so a test here adds just its rows or registers an answer
// itself. The second test leaves the table to compare an export's text and to show that an
// unlisted sort or segment throws before a request goes out. There the recorded requests must be
// cleared between the two halves, or the export would be counted against the refused calls.
class CustomerEndpointsTest : public test::EndpointTableTest<AppClient> {};

// Holds just the keys a customer needs to read; the models test shows that the rest, such as email
// or city, may be missing. The id is a parameter so that the answer can match the id asked for.
Json customerJson(const char* id) {
  return Json{{"id", id},         {"status", "ACTIVE"},
              {"ordersCount", 0}, {"totalSpent", "0.00"},
              {"guest", true},    {"createdAt", "2026-01-05T04:00:00.000Z"}};
}

// The parse result is dereferenced unchecked, so pass only literals that are valid ISO 8601 times.
Instant customersEndpointsAt(const char16_t* iso) { return *Instant::parseIso8601(iso); }

TEST_F(CustomerEndpointsTest, EachOperationSendsItsPathAndQueryInOrder) {
  const Json page = Json{{"data", Json::array({customerJson("c-1")})}};
  const Json stats = Json::parse(R"({"from": "2026-11-15T18:00:00.000Z", "to": "2026-12-15T09:30:00.000Z",
      "newCustomers": 0, "active": 0, "returning": 0, "repeatRate": 0, "totalSpent": "0", "averageSpend": "0",
      "currency": "BDT", "series": []})");
  const Json history = Json{{"data", Json::array()}};
  // Ids and query values are escaped differently. The id "c/1?x" becomes c%2F1%3Fx, so its slash
  // does not split the path and its question mark does not start a query. In a query a space
  // becomes + and a real plus becomes %2B, so "opaque:cursor/1 +" ends in 1+%2B.
  runTable({
      {"a page with only a limit", [](AppClient& c) { return drop(c.appMoreCustomerList(40)); }, "GET",
       "/api/v1/app/customers", "page=1&limit=40&sortBy=lastOrderAt&sortOrder=desc", "", page},
      {"a search in the inbox's picker",
       [](AppClient& c) { return drop(c.appMoreCustomerList(20, {.q = "rahim 017"})); }, "GET", "/api/v1/app/customers",
       "q=rahim+017&page=1&limit=20&sortBy=lastOrderAt&sortOrder=desc", "", page},
      {"a segment, page and sort",
       [](AppClient& c) {
         // Query order is the endpoint's own. The enumerator valueNew goes out as "new", which as
         // a C++ keyword could not be an enumerator's name. The descending order is sent although
         // the call does not give it.
         return drop(
             c.appMoreCustomerList(40, {.segment = Segment::valueNew, .page = 3, .sortBy = SortBy4::ordersCount}));
       },
       "GET", "/api/v1/app/customers", "segment=new&page=3&limit=40&sortBy=ordersCount&sortOrder=desc", "", page},
      {"one customer, the id one segment", [](AppClient& c) { return drop(c.appMoreCustomer("c/1?x")); }, "GET",
       "/api/v1/app/customers/c%2F1%3Fx", "", "", customerJson("c/1?x")},
      {"figures of a window",
       [](AppClient& c) {
         // Times go out in UTC: midnight at +06:00 on 16 November is 18:00 on the 15th. Whole
         // seconds still get .000, while .123456 keeps its microseconds.
         return drop(c.appStoreAdminCustomerStats(customersEndpointsAt(u"2026-11-16T00:00:00+06:00"),
                                                  customersEndpointsAt(u"2026-12-15T09:30:00.123456Z")));
       },
       "GET", "/api/v1/app/customers/stats", "from=2026-11-15T18%3A00%3A00.000Z&to=2026-12-15T09%3A30%3A00.123456Z", "",
       stats},
      {"the newest messages", [](AppClient& c) { return drop(c.appStoreAdminCustomerMessages("c-1")); }, "GET",
       "/api/v1/app/customers/c-1/messages", "", "", history},
      {"older messages, the cursor as given",
       [](AppClient& c) { return drop(c.appStoreAdminCustomerMessages("c-1", {.before = "opaque:cursor/1 +"})); },
       "GET", "/api/v1/app/customers/c-1/messages", "before=opaque%3Acursor%2F1+%2B", "", history},
      {"export of the list's filter",
       [](AppClient& c) {
         // The sort is a positional argument here, unlike in the list call. Page 1 and limit 20
         // are sent without being given.
         return drop(c.appExportsExportCustomers(SortBy4::totalSpent, {.q = "a", .segment = Segment::lapsed}));
       },
       "GET", "/api/v1/app/exports/customers", "q=a&segment=lapsed&page=1&limit=20&sortBy=totalSpent&sortOrder=desc",
       "", std::string("Name\r\n")},
  });
}

TEST_F(CustomerEndpointsTest, TheExportGivesTheTextAsSentAndAnUnlistedSortIsNeverSent) {
  const std::string csv = "Name,Phone\r\nRahim,+8801711000000\r\n";
  service.on("GET", "/api/v1/app/exports/customers", FakeAnswer::text(csv, 200, "text/csv"));
  EXPECT_EQ(test::run(client->appExportsExportCustomers(SortBy4::createdAt)).toStdString(), csv);
  // The export above has been recorded; without this the count at the end would be 1.
  service.clearRequests();
  // Reading an unlisted value does not throw by itself: it gives an unknown value, and the call
  // fails when it has to be written into the query.
  EXPECT_THROW(test::run(client->appExportsExportCustomers(SortBy4::fromJson(QStringLiteral("name")))),
               std::logic_error);
  EXPECT_THROW(test::run(client->appMoreCustomerList(40, {.segment = Segment::fromJson(QStringLiteral("vip"))})),
               std::logic_error);
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace ivrelt::api
