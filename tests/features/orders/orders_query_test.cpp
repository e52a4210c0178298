// The orders list's query: what an address says, what it writes back, the cache key, the date
// window on the shop's clock, the filters in force and which changed rows still belong.
#include <gtest/gtest.h>

#include "features/orders/model/orders_query.h"
#include "l10n/strings.h"
#include "orders_fixtures.h"

namespace ivrelt {
namespace {

// Keys pass through Latin-1 and values through UTF-8, so a case may put non-ASCII text in a value
// but not in a key.
OrdersParams params(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  OrdersParams out;
  for (const auto& [k, v] : pairs) out.insert(QString::fromLatin1(k), QString::fromUtf8(v));
  return out;
}

// The parse result is dereferenced unchecked, so each case has to pass a well-formed ISO 8601
// instant.
Instant at(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

// Joins the pairs in the order toUri() gives them, so a comparison with this text also checks the
// order of the keys. Values are not escaped, and the "&" goes in only once something has been
// written.
std::string uriText(const OrdersUri& uri) {
  std::string out;
  for (const auto& [k, v] : uri) out += (out.empty() ? "" : "&") + k.toStdString() + "=" + v.toStdString();
  return out;
}

TEST(OrdersQuery, AnEmptyAddressIsTheDefaultQuery) {
  const OrdersQuery q = OrdersQuery::fromUri({});
  EXPECT_EQ(q, OrdersQuery());
  EXPECT_FALSE(q.status);
  EXPECT_TRUE(q.q.isEmpty());
  EXPECT_EQ(q.range, OrdersRange::all);
  EXPECT_EQ(q.sortBy, QStringLiteral("placedAt"));
  // Defaults are left out of the address, so the plain list keeps a bare one.
  EXPECT_TRUE(q.toUri().empty());
  EXPECT_EQ(q.filterCount(), 0);
  EXPECT_FALSE(q.filtered());
  // The key has a fixed number of slots: an absent value is written as "*" and a switch as true or
  // false. An unset filter therefore still holds its place, and the values after it cannot slide
  // into another filter's slot.
  EXPECT_EQ(q.cacheKey(), QStringLiteral("orders:*:false:false:*:*:*:false:all:*:*:placedAt:false:*"));
}

TEST(OrdersQuery, ReadsAnAddress) {
  struct Case {
    const char* name;
    OrdersParams in;
    std::string uriBack;  // what the query writes back
    OrdersRange range;
    // Both days stay empty unless the range is custom; a named range carries no days of its own.
    std::optional<QDate> first;
    std::optional<QDate> last;
  };
  const QDate may1(2024, 5, 1);
  const QDate may10(2024, 5, 10);
  // A day is checked for its 4-2-2 digits first and then counted out, not rejected, when month or
  // day is out of range: 2024-13-01 becomes 2025-01-01, and 2024-03-00 becomes 2024-02-29 because
  // 2024 is a leap year. 2024-5-1 fails the digit check, which leaves one day, and one day alone
  // makes no range. The last case gives its keys out of order with one unknown among them, to show
  // that the written order is fixed and the stranger is dropped.
  const std::vector<Case> cases{
      {"swapped days give a custom range in order", params({{"from", "2024-05-10"}, {"to", "2024-05-01"}}),
       "from=2024-05-01&to=2024-05-10", OrdersRange::custom, may1, may10},
      {"custom without a last day is no range", params({{"range", "custom"}, {"from", "2024-05-01"}}), "",
       OrdersRange::all, std::nullopt, std::nullopt},
      {"a named range drops the days", params({{"range", "week"}, {"from", "2024-05-01"}, {"to", "2024-05-02"}}),
       "range=week", OrdersRange::week, std::nullopt, std::nullopt},
      {"a day without 4-2-2 digits is ignored", params({{"from", "2024-5-1"}, {"to", "2024-05-02"}}), "",
       OrdersRange::all, std::nullopt, std::nullopt},
      {"month 13 rolls into the next year", params({{"from", "2024-13-01"}, {"to", "2025-01-03"}}),
       "from=2025-01-01&to=2025-01-03", OrdersRange::custom, QDate(2025, 1, 1), QDate(2025, 1, 3)},
      {"day 00 is the last of the month before", params({{"from", "2024-03-00"}, {"to", "2024-03-01"}}),
       "from=2024-02-29&to=2024-03-01", OrdersRange::custom, QDate(2024, 2, 29), QDate(2024, 3, 1)},
      {"lower-case fraud and an unknown sort are ignored, a lower-case status kept",
       params({{"fraud", "fraud"}, {"sort", "price"}, {"status", "pending"}}), "status=pending", OrdersRange::all,
       std::nullopt, std::nullopt},
      {"the repeats view is written as repeats", params({{"view", "repeats"}}), "repeats=true", OrdersRange::all,
       std::nullopt, std::nullopt},
      {"repeats true", params({{"repeats", "true"}}), "repeats=true", OrdersRange::all, std::nullopt, std::nullopt},
      {"the search is trimmed", params({{"q", "  abc  "}}), "q=abc", OrdersRange::all, std::nullopt, std::nullopt},
      {"a search of blanks is none", params({{"q", "   "}}), "", OrdersRange::all, std::nullopt, std::nullopt},
      {"every key in its order",
       params({{"shipment", "FAILED"},
               {"dir", "asc"},
               {"sort", "grandTotal"},
               {"range", "month"},
               {"repeats", "true"},
               {"fraud", "REVIEW"},
               {"customer", "c1"},
               {"q", "0171"},
               {"payment", "PAID"},
               {"flagged", "true"},
               {"view", "held"},
               {"status", "PENDING"},
               {"unknown", "x"}}),
       "status=PENDING&view=held&flagged=true&payment=PAID&q=0171&customer=c1&fraud=REVIEW&repeats=true&range=month&"
       "sort=grandTotal&dir=asc&shipment=FAILED",
       OrdersRange::month, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OrdersQuery q = OrdersQuery::fromUri(c.in);
    EXPECT_EQ(q.range, c.range);
    EXPECT_EQ(q.firstDay, c.first);
    EXPECT_EQ(q.lastDay, c.last);
    EXPECT_EQ(uriText(q.toUri()), c.uriBack);
    // Written and read again, it is the same query.
    OrdersParams back;
    for (const auto& [k, v] : q.toUri()) back.insert(k, v);
    // This holds only if the corrected values are stable. Month 13 goes out as 2025-01-01 and has
    // to be read as that same day, and a trimmed search has to stay as it is.
    EXPECT_EQ(OrdersQuery::fromUri(back), q);
    // Equal queries must hash alike, or a hash container would miss an entry it already holds.
    EXPECT_EQ(qHash(OrdersQuery::fromUri(back)), qHash(q));
  }
}

TEST(OrdersQuery, TheCacheKeyLeavesOutTheSearch) {
  const OrdersQuery searching = OrdersQuery::fromUri(params({{"q", "abc"}}));
  // Two queries that differ only in their search share one key, so the key alone cannot tell their
  // results apart.
  EXPECT_EQ(searching.cacheKey(), OrdersQuery().cacheKey());
  const OrdersQuery custom = OrdersQuery::fromUri(
      params({{"status", "SHIPPED"}, {"from", "2024-05-01"}, {"to", "2024-05-10"}, {"shipment", "FAILED"}}));
  // With values in place the slots can be told apart: status comes first, the range is followed by
  // its two days and then the sort, and the shipment filter comes last.
  EXPECT_EQ(
      custom.cacheKey(),
      QStringLiteral("orders:SHIPPED:false:false:*:*:*:false:custom:2024-05-01:2024-05-10:placedAt:false:FAILED"));
}

// The expected instants put the shop six hours ahead of UTC, so a shop day begins at 18:00 UTC on
// the date before.
TEST(OrdersQuery, TheWindowIsCountedInShopDays) {
  struct Case {
    const char* name;
    OrdersParams in;
    const char* now;
    // An empty end means the window is open on that side.
    std::optional<const char*> from;
    std::optional<const char*> to;
  };
  // 06:00 UTC on 15 May is noon in the shop. Six days back is 9 May, whose midnight is 18:00 UTC
  // on 8 May; 29 days back is 16 April, which starts at 18:00 UTC on the 15th. At 19:00 UTC it is
  // already 01:00 on 16 May there. Only the custom range has an upper end, and that end belongs to
  // the window: the last millisecond before the next shop midnight.
  const std::vector<Case> cases{
      {"all has no ends", {}, "2024-05-15T06:00:00.000Z", std::nullopt, std::nullopt},
      {"today starts at the shop's midnight", params({{"range", "today"}}), "2024-05-15T06:00:00.000Z",
       "2024-05-14T18:00:00.000Z", std::nullopt},
      {"today after 18:00 UTC is already the next shop day", params({{"range", "today"}}), "2024-05-15T19:00:00.000Z",
       "2024-05-15T18:00:00.000Z", std::nullopt},
      {"week is today and the six days before", params({{"range", "week"}}), "2024-05-15T06:00:00.000Z",
       "2024-05-08T18:00:00.000Z", std::nullopt},
      {"month is today and the 29 days before", params({{"range", "month"}}), "2024-05-15T06:00:00.000Z",
       "2024-04-15T18:00:00.000Z", std::nullopt},
      {"one custom day ends a millisecond before the next", params({{"from", "2024-05-01"}, {"to", "2024-05-01"}}),
       "2024-05-15T06:00:00.000Z", "2024-04-30T18:00:00.000Z", "2024-05-01T17:59:59.999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OrdersWindow w = OrdersQuery::fromUri(c.in).window(at(c.now));
    // Presence is compared first, so an end that is missing on one side fails here and the guarded
    // comparisons below never dereference an empty optional.
    EXPECT_EQ(w.from.has_value(), c.from.has_value());
    EXPECT_EQ(w.to.has_value(), c.to.has_value());
    if (w.from && c.from) {
      // Converted to UTC before it is written, so the text does not depend on the offset the
      // instant carries.
      EXPECT_EQ(w.from->toUtc().toIso8601(), QString::fromLatin1(*c.from));
    }
    if (w.to && c.to) {
      EXPECT_EQ(w.to->toUtc().toIso8601(), QString::fromLatin1(*c.to));
    }
  }
}

// filterCount() and filtered() answer different questions: a held tab with a search counts 0 and
// is still filtered. Neither can be worked out from the other.
TEST(OrdersQuery, CountsTheDialogFiltersOnly) {
  struct Case {
    const char* name;
    OrdersParams in;
    int count;
    bool filtered;
  };
  // Sort and direction share one count. Ordering by total counts 1, ascending counts 1, and both
  // together still count 1, which is why the full set comes to seven without a "dir" of its own.
  const std::vector<Case> cases{
      {"tab, held, customer and search do not count",
       params({{"status", "PENDING"}, {"view", "held"}, {"customer", "c1"}, {"q", "x"}}), 0, true},
      {"sorted by total, descending", params({{"sort", "grandTotal"}}), 1, true},
      {"sorted by total, ascending", params({{"sort", "grandTotal"}, {"dir", "asc"}}), 1, true},
      {"oldest first", params({{"dir", "asc"}}), 1, true},
      {"all seven",
       params({{"flagged", "true"},
               {"payment", "PAID"},
               {"fraud", "REAL"},
               {"repeats", "true"},
               {"range", "today"},
               {"sort", "orderNumber"},
               {"shipment", "BOOKED"}}),
       7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OrdersQuery q = OrdersQuery::fromUri(c.in);
    EXPECT_EQ(q.filterCount(), c.count);
    EXPECT_EQ(q.filtered(), c.filtered);
  }
}

TEST(OrdersQuery, ClearedAndCopiedKeepWhatTheyShould) {
  const OrdersQuery q = OrdersQuery::fromUri(params({{"status", "PENDING"},
                                                     {"q", "0171"},
                                                     {"customer", "c1"},
                                                     {"payment", "PAID"},
                                                     {"range", "week"},
                                                     {"sort", "grandTotal"}}));
  // Built by hand from the defaults, so the comparison also fails if the payment, the range or the
  // sort survives the clearing.
  OrdersQuery expected;
  expected.status = QStringLiteral("PENDING");
  expected.q = QStringLiteral("0171");
  expected.customerId = QStringLiteral("c1");
  EXPECT_EQ(q.cleared(), expected);

  const OrdersQuery custom = OrdersQuery::fromUri(params({{"from", "2024-05-01"}, {"to", "2024-05-03"}}));
  // The edit names only the range, yet both custom days have to go with it; otherwise the query
  // would say "today" and still carry 1 to 3 May.
  OrdersQueryEdit today;
  today.range = OrdersRange::today;
  const OrdersQuery moved = custom.copyWith(today);
  EXPECT_EQ(moved.range, OrdersRange::today);
  EXPECT_FALSE(moved.firstDay);
  EXPECT_FALSE(moved.lastDay);

  OrdersQueryEdit noStatus;
  // An empty optional assigned here is itself an edit, "set to no status". A field left alone in
  // the edit keeps the query's value, as the customer does below.
  noStatus.status = std::optional<QString>();
  EXPECT_FALSE(q.copyWith(noStatus).status);
  EXPECT_EQ(q.copyWith(noStatus).customerId, q.customerId);
}

TEST(OrdersQuery, AdmitsARowByStatusPaymentAndFraudOnly) {
  struct Case {
    const char* name;
    OrdersParams in;
    Json row;
    bool admitted;
  };
  // The rows with no extra fields lean on the fixture's defaults: a pending order that is not paid
  // and has no fraud class. A row without a class does not pass a fraud filter. Held and repeats
  // let every row through, so being admitted does not prove that a row belongs in those two views.
  const std::vector<Case> cases{
      {"no filter admits anything", {}, Json{{"status", "REFUNDED"}}, true},
      {"another status", params({{"status", "PENDING"}}), Json{{"status", "CONFIRMED"}}, false},
      {"the same status", params({{"status", "PENDING"}}), Json::object(), true},
      {"another payment", params({{"payment", "PAID"}}), Json::object(), false},
      {"another fraud class", params({{"fraud", "FRAUD"}}), Json{{"fraudClassification", "REAL"}}, false},
      {"no fraud class on the row", params({{"fraud", "FRAUD"}}), Json::object(), false},
      {"held and repeats are not tested", params({{"view", "held"}, {"repeats", "true"}}), Json::object(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrdersQuery::fromUri(c.in).admits(test::orderRow("a", c.row)), c.admitted);
  }
}

TEST(OrdersQuery, EnumParamsTakeUnknownTextAsTheCatchAll) {
  // The status is kept as the text "pending" and only turns into the unknown value when it is
  // asked for as an enum.
  const OrdersQuery q = OrdersQuery::fromUri(params({{"status", "pending"}, {"payment", "PAID"}}));
  // Asserted rather than expected, because the next line dereferences it.
  ASSERT_TRUE(q.statusParam());
  EXPECT_TRUE(q.statusParam()->isUnknown());
  EXPECT_EQ(*q.paymentParam(), api::PaymentStatus::paid);
  // A filter that is not set gives no parameter at all, while the sort always has one and falls
  // back to placedAt.
  EXPECT_FALSE(q.fraudParam());
  EXPECT_EQ(q.sortParam(), api::SortBy::placedAt);
}

TEST(OrdersQuery, RangeLabels) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    OrdersParams in;
    QString text;
  };
  // A custom range whose two days are the same is written as a single date; otherwise both dates
  // stand around a spaced en dash.
  const std::vector<Case> cases{
      {"all", {}, QStringLiteral("Any")},
      {"week", params({{"range", "week"}}), QStringLiteral("Last 7 days")},
      {"one day", params({{"from", "2024-05-01"}, {"to", "2024-05-01"}}), QStringLiteral("1 May 2024")},
      {"two days", params({{"from", "2024-05-01"}, {"to", "2024-05-10"}}),
       QStringLiteral("1 May 2024 \u2013 10 May 2024")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rangeLabel(en, OrdersQuery::fromUri(c.in)), c.text);
  }
  // This text carries the type's name in front, unlike the "week" an address holds, so the two
  // cannot stand in for each other.
  EXPECT_EQ(ordersRangeText(OrdersRange::week), QStringLiteral("OrdersRange.week"));
}

}  // namespace
}  // namespace ivrelt
