// The thread endpoints over the real HTTP client against the loopback fake service: what goes
// over the wire, the explicit nulls of unassigning and unlinking, and the caller's key on an
// order from a chat.
#include <gtest/gtest.h>

#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/threads.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"
#include "thread_fixtures.h"

namespace ivrelt::api {
namespace {

using test::drop;
using test::FakeAnswer;

// Binds the shared table runner to AppClient. A row reads in order: name, call, method, path,
// query, body and the fake service's answer, with an expected caller's key as an optional last
// column. An empty query or body column means that the request carries none.
class ThreadEndpointsTest : public test::EndpointTableTest<AppClient> {};

// An answer whose body is an empty object. It differs from FakeAnswer::empty, which the tables use
// beside it with a status and no JSON, so the writes meet both kinds of answer.
const Json kEmpty = Json::object();

// The answers here must be complete enough for each call to read, because a read that lacks a
// required key fails. Changing a model's required keys therefore means changing these values too.
TEST_F(ThreadEndpointsTest, ThreadReadsSendTheirViewCursorAndBefore) {
  // The cursor holds a slash on purpose. It comes back in the second row's query as opaque%2F2,
  // which shows that a cursor is escaped as a value and not pasted in raw.
  const Json page = Json{{"data", Json::array({minimalThreadJson()})}, {"nextCursor", "opaque/2"}};
  const Json messages =
      Json{{"data", Json::array({messageJson("m-1", "2026-12-15T04:15:30.250Z")})}, {"hasMore", true}};
  // The last count is written as 1.0 while the others are whole numbers, so the call also meets a
  // real number in this answer.
  const Json counts = Json{{"mine", 1}, {"unassigned", 2}, {"open", 3}, {"snoozed", 0}, {"waiting", 1.0}};
  // The two flags differ, and neither can be left out: like the thread and the notes, they belong
  // to the reply's own keys.
  const Json detail =
      Json{{"thread", fullThreadJson()}, {"notes", Json::array()}, {"canReply", true}, {"canReplyWithTag", false}};
  // Ids with a slash check the path escaping: t/1 has to arrive as t%2F1, one segment, or the
  // request would name a different route. In the query the colons of a time are escaped as well,
  // so 04:15:30 becomes 04%3A15%3A30, while the dot before the milliseconds stays. Options that
  // are not set leave no trace: the first row sends view=unassigned with no empty q or cursor
  // behind it.
  runTable({
      {"a view alone", [](AppClient& c) { return drop(c.appInboxThreadList(ThreadView::unassigned)); }, "GET",
       "/api/v1/app/threads", "view=unassigned", "", page},
      {"the next page of a search",
       [](AppClient& c) { return drop(c.appInboxThreadList(ThreadView::all, {.q = "rahim", .cursor = "opaque/2"})); },
       "GET", "/api/v1/app/threads", "view=all&q=rahim&cursor=opaque%2F2", "", page},
      {"counts", [](AppClient& c) { return drop(c.appInboxThreadCounts()); }, "GET", "/api/v1/app/threads/counts", "",
       "", counts},
      {"assignees", [](AppClient& c) { return drop(c.appInboxAssignees()); }, "GET", "/api/v1/app/threads/assignees",
       "", "", Json::array({Json{{"userId", "u-1"}, {"name", "Karim"}}})},
      {"one thread, the id one segment", [](AppClient& c) { return drop(c.appInboxThreadDetail("t/1")); }, "GET",
       "/api/v1/app/threads/t%2F1", "", "", detail},
      {"the newest messages", [](AppClient& c) { return drop(c.appInboxThreadMessages("t-1")); }, "GET",
       "/api/v1/app/threads/t-1/messages", "", "", messages},
      {"older messages",
       [](AppClient& c) { return drop(c.appInboxThreadMessages("t-1", {.before = "2026-12-15T04:15:30.250Z"})); },
       "GET", "/api/v1/app/threads/t-1/messages", "before=2026-12-15T04%3A15%3A30.250Z", "", messages},
  });
}

// Covers the writes that change a thread's state or send a reply. Optional fields left unset must
// be absent from the body, not null, because a null has a meaning of its own when unassigning.
TEST_F(ThreadEndpointsTest, ThreadWritesSendExactlyTheirBodies) {
  // Closing sends the status alone, while snoozing adds its end time under snoozedUntil. Assigning
  // and unassigning share one path and differ only in the body: {"userId":"u-1"} against
  // {"userId":null}. The empty braces passed to appInboxUnassign still have to produce that null,
  // so its model cannot drop the key the way an unset optional is dropped.
  runTable({
      {"a text reply", [](AppClient& c) { return drop(c.appInboxReply("t/1", {.text = "Hello"})); }, "POST",
       "/api/v1/app/threads/t%2F1/reply", "", R"({"text":"Hello"})", Json{{"messageId", "mid.1"}}},
      {"a tagged photo reply",
       [](AppClient& c) { return drop(c.appInboxReply("t-1", {.mediaId = "m-1", .humanAgentTag = true})); }, "POST",
       "/api/v1/app/threads/t-1/reply", "", R"({"mediaId":"m-1","humanAgentTag":true})", kEmpty},
      {"close",
       [](AppClient& c) { return drop(c.appInboxThreadStatus("t-1", {.status = SetThreadStatusDtoStatus::closed})); },
       "POST", "/api/v1/app/threads/t-1/status", "", R"({"status":"CLOSED"})", kEmpty},
      {"snooze",
       [](AppClient& c) {
         // The time is passed as text and expected in the body unchanged, milliseconds and
         // trailing Z included.
         return drop(c.appInboxThreadStatus(
             "t-1", {.status = SetThreadStatusDtoStatus::snoozed, .snoozedUntil = "2026-12-16T04:00:00.000Z"}));
       },
       "POST", "/api/v1/app/threads/t-1/status", "",
       R"({"status":"SNOOZED","snoozedUntil":"2026-12-16T04:00:00.000Z"})", FakeAnswer::empty(204)},
      {"assign", [](AppClient& c) { return drop(c.appInboxAssign("t-1", {.userId = "u-1"})); }, "POST",
       "/api/v1/app/threads/t-1/assign", "", R"({"userId":"u-1"})", kEmpty},
      {"unassign with an explicit null", [](AppClient& c) { return drop(c.appInboxUnassign("t/1", {})); }, "POST",
       "/api/v1/app/threads/t%2F1/assign", "", R"({"userId":null})", FakeAnswer::empty(200)},
  });
}

// Covers the calls around a conversation: notes, tags, saved replies, the linked customer and
// orders. Several of them share a path and differ by method or body, so a row has to state all of
// these.
TEST_F(ThreadEndpointsTest, NotesTagsSavedRepliesCustomerAndOrder) {
  const Json note = Json{{"id", "n-1"}, {"body", "Asked twice"}, {"createdAt", "2026-12-15T04:00:00.000Z"}};
  // Serves two rows: wrapped in a data array with a limit for the list, and bare as the answer to
  // creating one.
  const Json saved = Json{{"id", "r-1"}, {"title", "Hi"}, {"body", "Hello"}, {"updatedAt", "2026-12-15T04:00:00.000Z"}};
  // Some empty values must still be sent. Removing the last tag sends {"tags":[]}, since setting
  // tags replaces the whole list, and an edit with an empty body text sends "body":"" beside the
  // title. Leaving either key out would turn a deliberate clearing into a request that says
  // nothing about it. Unlinking follows the same rule with a null customerId on the path that also
  // links.
  runTable({
      {"add a note", [](AppClient& c) { return drop(c.appInboxAdminAddNote("t/1", {.body = "Asked twice"})); }, "POST",
       "/api/v1/app/threads/t%2F1/notes", "", R"({"body":"Asked twice"})", note},
      {"delete a note, both ids in the path",
       [](AppClient& c) { return drop(c.appInboxAdminDeleteNote("t/1", "n/1")); }, "DELETE",
       "/api/v1/app/threads/t%2F1/notes/n%2F1", "", "", kEmpty},
      {"tags in use", [](AppClient& c) { return drop(c.appInboxAdminTags()); }, "GET", "/api/v1/app/threads/tags", "",
       "", Json::array({Json{{"tag", "eid"}, {"count", 3}}})},
      {"remove the last tag", [](AppClient& c) { return drop(c.appInboxAdminSetTags("t-1", {})); }, "PUT",
       "/api/v1/app/threads/t-1/tags", "", R"({"tags":[]})", Json::array()},
      {"set tags",
       [](AppClient& c) {
         // The list goes out in the order given, eid before vip.
         return drop(c.appInboxAdminSetTags("t-1", {.tags = {"eid", "vip"}}));
       },
       "PUT", "/api/v1/app/threads/t-1/tags", "", R"({"tags":["eid","vip"]})", Json::array({"eid", "vip"})},
      {"saved replies", [](AppClient& c) { return drop(c.appInboxSavedReplies()); }, "GET",
       "/api/v1/app/threads/saved-replies", "", "", Json{{"data", Json::array({saved})}, {"limit", 50}}},
      {"create a saved reply",
       [](AppClient& c) { return drop(c.appInboxAdminCreateSavedReply({.title = "Hi", .body = "Hello"})); }, "POST",
       "/api/v1/app/threads/saved-replies", "", R"({"title":"Hi","body":"Hello"})", saved},
      {"edit sends both keys",
       [](AppClient& c) { return drop(c.appInboxAdminUpdateSavedReply("r/1", {.title = "Hi", .body = ""})); }, "POST",
       "/api/v1/app/threads/saved-replies/r%2F1", "", R"({"title":"Hi","body":""})", kEmpty},
      {"delete a saved reply", [](AppClient& c) { return drop(c.appInboxAdminDeleteSavedReply("r/1")); }, "DELETE",
       "/api/v1/app/threads/saved-replies/r%2F1", "", "", kEmpty},
      {"link a customer", [](AppClient& c) { return drop(c.appInboxAdminLinkCustomer("t-1", {.customerId = "c-1"})); },
       "POST", "/api/v1/app/threads/t-1/customer", "", R"({"customerId":"c-1"})", kEmpty},
      {"unlink with an explicit null", [](AppClient& c) { return drop(c.appInboxAdminUnlinkCustomer("t-1", {})); },
       "POST", "/api/v1/app/threads/t-1/customer", "", R"({"customerId":null})", FakeAnswer::empty(204)},
      {"an order from the chat with only lines and address",
       [](AppClient& c) {
         // Country is not set here, yet the expected body carries "country":"BD", so the address
         // model supplies it by default. Email, note and coupon are unset and must not appear at
         // all.
         const ChatOrderDto order{
             .lines = {{.variantId = "v-1", .quantity = 2}},
             .shippingAddress = {.contactName = "Rahim", .phone = "+8801711000000", .line1 = "House 1"}};
         // The key is the caller's to choose and is not part of the order. The row names it again
         // in its last column, so a call that dropped it or made up its own would fail.
         return drop(c.appInboxCreateOrder("t/1", order, "order-screen"));
       },
       "POST", "/api/v1/app/threads/t%2F1/order", "",
       R"({"lines":[{"variantId":"v-1","quantity":2}],)"
       R"("shippingAddress":{"contactName":"Rahim","phone":"+8801711000000","line1":"House 1","country":"BD"}})",
       Json{{"orderId", "o-1"}, {"orderNumber", "#1001"}}, "order-screen"},
      {"an order from the chat with everything",
       [](AppClient& c) {
         // Sets the optional fields left out above, with two lines to show that their order is
         // kept. In the expected body the default country stands before area and city, and
         // insideDhaka is written as INSIDE_DHAKA.
         const ChatOrderDto order{.lines = {{.variantId = "v-1", .quantity = 1}, {.variantId = "v-2", .quantity = 3}},
                                  .shippingAddress = {.contactName = "Rahim",
                                                      .phone = "+8801711000000",
                                                      .line1 = "House 1",
                                                      .area = "Mirpur",
                                                      .city = "Dhaka",
                                                      .deliveryArea = ShippingAddressDtoDeliveryArea::insideDhaka},
                                  .email = "rahim@example.test",
                                  .customerNote = "Call first",
                                  .couponCode = "EID10"};
         return drop(c.appInboxCreateOrder("t-1", order, "order-screen"));
       },
       "POST", "/api/v1/app/threads/t-1/order", "",
       R"({"lines":[{"variantId":"v-1","quantity":1},{"variantId":"v-2","quantity":3}],)"
       R"("shippingAddress":{"contactName":"Rahim","phone":"+8801711000000","line1":"House 1","country":"BD",)"
       R"("area":"Mirpur","city":"Dhaka","deliveryArea":"INSIDE_DHAKA"},"email":"rahim@example.test",)"
       R"("customerNote":"Call first","couponCode":"EID10"})",
       Json{{"orderId", "o-2"}, {"orderNumber", "#1002"}}, "order-screen"},
  });
}

}  // namespace
}  // namespace ivrelt::api
