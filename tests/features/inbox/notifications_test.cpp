// The notifications' own rules: where a link leads, and what the list and the preferences ask
// the fake service on 127.0.0.1 and make of its answers.
#include "features/inbox/model/notifications.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/sse/live_events_provider.h"
#include "features/inbox/model/notification_link.h"
#include "features/inbox/model/notification_summary.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Checks three things apart from any screen: the mapping from a notification's link to a page of
// the app, the look of a severity, and the list, summary and preferences providers against the
// fake service. The first two are plain tables run through one function. The provider tests share
// a signed-in container and load a list by listening to it, because a provider is dropped with its
// last listener and would then fetch again. The live event test needs its listeners settled and
// the stream open before it pushes the event.
constexpr char kId[] = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

TEST(AppPathForLink, EveryRowOfTheTableAndTheLinksThatMustNotOpenWhatTheyName) {
  const QString id = QString::fromLatin1(kId);
  // A missing link and a missing result mean different things: nullopt as the link still opens
  // "/home", while nullopt as the result means the app has no page for it. An id that is malformed
  // costs only the id, so "/orders/12345" still opens "/orders".
  const struct {
    const char* name;
    std::optional<QString> link;
    std::optional<QString> opens;  // nullopt: web only
  } cases[] = {
      {"no link", std::nullopt, "/home"},
      {"an empty link", "", "/home"},
      {"only a slash", "/", "/home"},
      {"an empty first segment", "//", "/home"},
      {"an empty first segment of a full address", "https://shop.example//orders/" + id, "/home"},
      {"does not parse", "http://[::1/orders", "/home"},
      {"a backslash does not parse", "/orders\\" + id, "/home"},
      {"an order", "/orders/" + id, "/orders/" + id},
      {"an order, no id", "/orders", "/orders"},
      {"an order, a numeric second segment", "/orders/12345", "/orders"},
      {"an order, an id in capitals", "/orders/" + id.toUpper(), "/orders"},
      {"an order, an id one short", "/orders/" + id.chopped(1), "/orders"},
      {"an order, dot-dot stays inside orders", "/orders/../team", "/orders"},
      {"dot-dot first is no page", "/../orders/" + id, std::nullopt},
      {"an order as a full address", "https://shop.example/orders/" + id + "?tab=x#y", "/orders/" + id},
      {"an order without the leading slash", "orders/" + id, "/orders/" + id},
      {"a thread", "/inbox?thread=" + id, "/inbox/" + id},
      {"a thread named in capitals", "/inbox?thread=" + id.toUpper(), "/inbox"},
      {"the inbox, no thread", "/inbox/" + id, "/inbox"},
      {"a customer", "/customers/" + id, "/customers/" + id},
      {"the customers", "/customers/", "/customers"},
      {"a product", "/products/" + id + "/edit", "/products/" + id},
      {"the products", "/products?status=out", "/products"},
      {"stock out", "/inventory?status=out", "/products?stock=out"},
      {"stock low", "/inventory?status=low", "/products?stock=low"},
      {"stock, no status", "/inventory/" + id, "/products?stock=low"},
      {"discounts", "/discounts/" + id, "/discounts"},
      {"shipping", "/shipping", "/shipments"},
      {"shipments", "/shipments/" + id, "/shipments"},
      {"payments", "/payments/" + id, "/transactions"},
      {"team", "/team", "/settings/team"},
      {"notifications", "/notifications", "/notifications"},
      {"the store's general settings", "/store/general", "/settings/store"},
      {"below the general settings", "/store/general/x", "/settings/store"},
      {"another store page", "/store/seo", std::nullopt},
      {"the store alone", "/store", std::nullopt},
      {"an unknown first segment", "/marketing/campaigns", std::nullopt},
      {"a script is no page", "javascript:alert(1)", std::nullopt},
  };
  // The trace prints the row's name with a failure, since the line number is the same for the
  // whole table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(appPathForLink(c.link), c.opens);
  }
}

// URGENT stands in the table for a value the app does not know. It goes through fromJson like the
// others, so this covers the parsing of an unknown value as well as its look.
TEST(NotificationLook, EachSeverityHasItsToneAndMarkAndAnUnknownOneLooksLikeInfo) {
  const struct {
    const char* value;
    NotificationLook look;
  } cases[] = {
      {"CRITICAL", {Tone::bad, NotificationMark::error}}, {"WARNING", {Tone::warn, NotificationMark::warning}},
      {"SUCCESS", {Tone::good, NotificationMark::check}}, {"INFO", {Tone::info, NotificationMark::bell}},
      {"URGENT", {Tone::info, NotificationMark::bell}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(notificationLook(api::InboxSeverity::fromJson(QString::fromLatin1(c.value))), c.look);
  }
}

constexpr char kListAt[] = "/api/v1/app/notifications";
constexpr char kSummaryAt[] = "/api/v1/app/notifications/summary";
constexpr char kPreferencesAt[] = "/api/v1/app/notifications/preferences";
constexpr char kStreamAt[] = "/api/v1/app/stream";

// Holds no linkPath, body or readAt, so a list that loads from these also shows that those keys
// may be absent.
Json item(int n) {
  return Json{
      {"id", "n-" + std::to_string(n)},     {"kind", "k"}, {"topic", "orders"}, {"severity", "INFO"}, {"title", "T"},
      {"createdAt", "2026-12-17T09:00:00Z"}};
}
// Starts as an explicit array, because a default Json is null and items(0) would otherwise send
// null instead of an empty list.
Json items(int count) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) out.push_back(item(i));
  return out;
}

class NotificationProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.service.on("GET", kStreamAt, FakeAnswer::eventStream());
    // A standing answer for the tests that do not care about the badge; the live event test
    // replaces it with a sequence.
    rig.service.on("GET", kSummaryAt, FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}));
    rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  }

  // Watches one member until it settles and hands back its value (null on a failure).
  const NotificationList* load(NotificationsQuery query) {
    // The subscription is kept in the fixture so the member stays alive after load returns. The
    // new listener is registered before the assignment lets go of the previous one, so loading a
    // second query drops the first only once the second is being watched.
    watching = rig.container->listen(notificationsProvider(query), [](const AsyncValue<NotificationList>&) {});
    EXPECT_TRUE(spinUntil([&] { return !rig.container->read(notificationsProvider(query)).isLoading(); }));
    return rig.container->read(notificationsProvider(query)).valueOrPrevious();
  }
  // Later matches overwrite earlier ones, so this is the newest request to exactly that path, or
  // empty if there was none.
  std::string lastQuery(const std::string& path) {
    std::string out;
    for (const auto& r : rig.service.requests()) {
      if (r.path == path) out = r.query;
    }
    return out;
  }

  test::SessionRig rig;
  Subscription watching;
};

TEST_F(NotificationProvidersTest, TheListAsksForPageOneNewestFirstAndUnreadOnlyWhenFiltered) {
  rig.service.on("GET", kListAt, FakeAnswer::json(Json{{"data", items(2)}}));
  // The unfiltered cases must leave the unread key out altogether; "unread=false" would fail the
  // comparison. The limit from the query is sent as it stands, and the page stays 1 even at 60.
  const struct {
    const char* name;
    NotificationsQuery query;
    const char* sent;
  } cases[] = {
      {"all", {30, false}, "page=1&limit=30&sortOrder=desc"},
      {"unread", {30, true}, "unread=true&page=1&limit=30&sortOrder=desc"},
      {"all after show more", {60, false}, "page=1&limit=60&sortOrder=desc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NotificationList* list = load(c.query);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items.size(), 2u);
    EXPECT_EQ(lastQuery(kListAt), c.sent);
  }
}

TEST_F(NotificationProvidersTest, MoreFollowsTheMetaAndWithoutItAFullAnswer) {
  // Only hasNextPage varies. The totals always say one page of 30, so the case with a next page
  // contradicts them on purpose of the check: the flag alone decides.
  const auto meta = [](bool next) {
    return Json{{"page", 1},       {"limit", 30},         {"total", 30},
                {"totalPages", 1}, {"hasNextPage", next}, {"hasPreviousPage", false}};
  };
  // With a meta its flag wins over the count, so 5 items can have more and 30 can have none.
  // Without one the count is held against the limit of 30: 30 items mean more, 29 do not. An empty
  // object reads as an empty list, not as a failure.
  const struct {
    const char* name;
    Json answer;
    size_t items;
    bool more;
  } cases[] = {
      {"30 items, meta says no next page", Json{{"data", items(30)}, {"meta", meta(false)}}, 30, false},
      {"5 items, meta says a next page", Json{{"data", items(5)}, {"meta", meta(true)}}, 5, true},
      {"exactly 30 items, no meta", Json{{"data", items(30)}}, 30, true},
      {"29 items, no meta", Json{{"data", items(29)}}, 29, false},
      {"no data, no meta", Json::object(), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.on("GET", kListAt, FakeAnswer::json(c.answer));
    const NotificationList* list = load({30, false});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items.size(), c.items);
    EXPECT_EQ(list->more, c.more);
    // Dropped with its last listener, so the next case fetches afresh.
    watching.close();
    // The drop has to be carried out before the next case loads; otherwise that case could be
    // given this one's list.
    test::drainEvents();
  }
}

TEST_F(NotificationProvidersTest, ALiveEventFetchesTheListAndTheSummaryOnceButNotThePreferences) {
  rig.service.on("GET", kListAt, FakeAnswer::json(Json{{"data", items(1)}}));
  // The two counts differ, so the badge reaching 4 proves the second answer arrived and was used.
  rig.service.onSequence("GET", kSummaryAt,
                         {FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}),
                          FakeAnswer::json(Json{{"unread", 4}, {"urgentUnread", 0}})});
  rig.service.on("GET", kPreferencesAt,
                 FakeAnswer::json(Json{
                     {"topics", Json::array({Json{{"topic", "orders"}, {"label", "Orders"}, {"muted", false}}})}}));
  int received = 0;
  const Subscription events = rig.container->listen(liveEventsProvider, [&](const AsyncValue<LiveEvent>& v) {
    if (!v.isLoading() && v.hasValue()) ++received;
  });
  // The last argument makes the listener fire at once with the current count. That gives the
  // leading 0 and guarantees that counts.back() has something to return below.
  std::vector<int> counts;
  const Subscription badge = rig.container->listen(
      unreadNotificationsProvider, [&](int count) { counts.push_back(count); }, true);
  const Subscription preferences =
      rig.container->listen(notificationPreferencesProvider, [](const AsyncValue<api::InboxPreferencesDto>&) {});
  ASSERT_NE(load({30, false}), nullptr);
  // The stream request is awaited as well, so the event is not pushed before the app has asked for
  // the stream.
  ASSERT_TRUE(spinUntil([&] {
    return counts.back() == 1 && rig.container->read(notificationPreferencesProvider).hasValue() &&
           rig.requestsTo(kStreamAt) == 1;
  }));
  test::drainEvents();

  rig.service.pushEvent(kStreamAt, "data: {\"type\":\"notifications\"}\n\n");
  ASSERT_TRUE(spinUntil([&] { return received == 1 && counts.back() == 4; }));
  // The list and the summary are fetched independently, so the badge being up to date says nothing
  // about the list.
  ASSERT_TRUE(spinUntil([&] { return !rig.container->read(notificationsProvider({30, false})).isLoading(); }));
  test::drainEvents();
  // One fetch from the first load and one from the event. The drain before it gives a surplus
  // fetch the chance to show up in these counts.
  EXPECT_EQ(rig.requestsTo(kListAt), 2u);
  EXPECT_EQ(rig.requestsTo(kSummaryAt), 2u);
  EXPECT_EQ(rig.requestsTo(kPreferencesAt), 1u);
  // There is no 0 between 1 and 4: the old count stays up while the new one is on its way.
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 4}));
}

}  // namespace
}  // namespace ivrelt
