// The orders screen's rules without a screen: tabs and their counts, filter chips, addresses,
// stepping through the rows, bulk results, the export's name, and the unfinished checkouts'
// pages and links.
#include <gtest/gtest.h>

#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/shipping.h"
#include "features/orders/model/incomplete_checkouts.h"
#include "features/orders/model/orders_screen_model.h"
#include "l10n/strings.h"
#include "orders_fixtures.h"

namespace ivrelt {

// Readable failures for the cells' badges and marks.
inline void PrintTo(const CellBadge& badge, std::ostream* os) {
  *os << '"' << badge.text.toStdString() << "\" " << toneName(badge.tone).toStdString();
}
// Kept outside the unnamed namespace, because GoogleTest finds PrintTo by looking in the namespace
// of the type it prints. The glyph is printed as its enum number.
inline void PrintTo(const CellMark& mark, std::ostream* os) {
  *os << "glyph " << static_cast<int>(mark.glyph) << ' ' << toneName(mark.tone).toStdString();
}

namespace {

// Values are read as Latin-1 here, so they have to be plain ASCII: UTF-8 text such as Bangla would
// turn into one character per byte.
OrdersQuery from(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  OrdersParams p;
  for (const auto& [k, v] : pairs) p.insert(QString::fromLatin1(k), QString::fromLatin1(v));
  return OrdersQuery::fromUri(p);
}

const OrdersTab& tabNamed(const char* key) {
  for (const OrdersTab& tab : ordersTabs()) {
    // Wrapped so that the characters are compared and not the two pointers.
    if (QLatin1String(tab.labelKey) == QLatin1String(key)) return tab;
  }
  // A misspelt key fails the test at once instead of quietly checking some other tab.
  throw std::logic_error("no such tab");
}

TEST(OrdersRules, TabCounts) {
  // "LOST" is a status that none of the cases has a tab for, so the counts have to parse with it
  // among them. The 3 is the held count, passed apart from the statuses.
  const api::OrderStatusCountsDto counts =
      api::OrderStatusCountsDto::fromJson(test::countsJson({{"PENDING", 7}, {"SHIPPED", 0}, {"LOST", 4}}, 3));
  struct Case {
    const char* tab;
    const api::OrderStatusCountsDto* counts;
    std::optional<qint64> shown;
  };
  // No count and a count of zero are different answers. DELIVERED is missing from counts that did
  // arrive, so it shows 0; with no counts at all the same kind of tab shows nothing. The tab for
  // all orders shows none in either event.
  const std::vector<Case> cases{
      {"m.ordersAll", &counts, std::nullopt},
      {"m.ordersHeld", &counts, 3},
      {"m.statusPENDING", &counts, 7},
      {"m.statusDELIVERED", &counts, 0},
      {"m.statusPENDING", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    EXPECT_EQ(countFor(tabNamed(c.tab), c.counts), c.shown);
  }
  EXPECT_EQ(ordersTabs().size(), 11u);
}

TEST(OrdersRules, TheSelectedTab) {
  // The numbers are positions in ordersTabs(), so a tab added or moved there shifts them; 10 is
  // the last of the eleven.
  EXPECT_EQ(selectedTab({}), 0u);
  EXPECT_EQ(selectedTab(from({{"view", "held"}})), 2u);
  EXPECT_EQ(selectedTab(from({{"status", "REFUNDED"}})), 10u);
  // Held together with a status matches no single tab, so none is selected.
  EXPECT_FALSE(selectedTab(from({{"view", "held"}, {"status", "PENDING"}})));
  // A tab keeps every other filter, the search and the customer.
  const OrdersQuery q = from({{"q", "x"}, {"customer", "c1"}, {"payment", "PAID"}, {"view", "held"}});
  // withTab() has to replace the status and the held switch together. If held stayed on, the move
  // to SHIPPED would end in the combination above that selects no tab.
  const OrdersQuery moved = withTab(q, tabNamed("m.statusSHIPPED"));
  EXPECT_EQ(moved.status, QStringLiteral("SHIPPED"));
  EXPECT_FALSE(moved.held);
  EXPECT_EQ(moved.q, QStringLiteral("x"));
  EXPECT_EQ(moved.customerId, QStringLiteral("c1"));
  EXPECT_EQ(moved.paymentStatus, QStringLiteral("PAID"));
}

TEST(OrdersRules, FilterChipsAndWhatTheirDeleteLeaves) {
  const PosStrings en(QStringLiteral("en"));
  const OrdersQuery q = from({{"status", "PENDING"},
                              {"q", "rupa"},
                              {"customer", "c1"},
                              {"range", "week"},
                              {"payment", "PAID"},
                              {"fraud", "REVIEW"},
                              {"flagged", "true"},
                              {"repeats", "true"},
                              {"shipment", "FAILED"},
                              {"sort", "grandTotal"}});
  // The chips come in an order of their own, not the address's: the customer is given third here
  // and its chip is last. The indexes used below rely on that order.
  const std::vector<OrdersFilterChip> chips = filterChips(en, q);
  std::vector<QString> labels;
  for (const OrdersFilterChip& chip : chips) labels.push_back(chip.label);
  // Ten filters go in and eight chips come out, since the tab's status and the search have no
  // chip.
  EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Last 7 days"), QStringLiteral("Payment: Paid"),
                                          QStringLiteral("Fraud check: Held for review"), en("m.flaggedOnly"),
                                          QStringLiteral("Repeats only"), QStringLiteral("Shipment: Failed"),
                                          QStringLiteral("Highest total"), QStringLiteral("One customer")}));
  // Each chip carries the whole query that remains once it is deleted, so only its own filter may
  // differ: the payment chip's query still holds the fraud class, and the sort chip's goes back to
  // placedAt.
  EXPECT_EQ(chips[0].without.range, OrdersRange::all);
  EXPECT_FALSE(chips[1].without.paymentStatus);
  EXPECT_EQ(chips[1].without.fraudClass, q.fraudClass);
  EXPECT_EQ(chips[6].without.sortBy, QStringLiteral("placedAt"));
  // The customer's chip keeps only the tab.
  OrdersQuery tabOnly;
  tabOnly.status = QStringLiteral("PENDING");
  // Comparing the whole query shows that the search "rupa" goes too, along with the seven other
  // chips' filters.
  EXPECT_EQ(chips[7].without, tabOnly);

  EXPECT_TRUE(filterChips(en, from({{"q", "rupa"}, {"status", "PENDING"}})).empty());
  // A direction without a sort still earns a chip, under a label of its own.
  EXPECT_EQ(filterChips(en, from({{"dir", "asc"}})).front().label, QStringLiteral("Oldest first"));
}

TEST(OrdersRules, Addresses) {
  EXPECT_EQ(ordersLocation(std::nullopt, {}), QStringLiteral("/orders"));
  // The id is escaped as one path segment. A raw slash in "o 1/2" would split it in two and the
  // address would name another order. The space in the search is written as %20 and not as a plus
  // sign.
  EXPECT_EQ(ordersLocation(QStringLiteral("o 1/2"), from({{"status", "PENDING"}, {"q", "a b"}})),
            QStringLiteral("/orders/o%201%2F2?status=PENDING&q=a%20b"));
}

TEST(OrdersRules, SteppingThroughTheLoadedRows) {
  const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  struct Case {
    const char* name;
    QStringList ids;
    std::optional<QString> open;
    int delta;
    std::optional<QString> target;
  };
  // Stepping does not wrap around at either end. An open order that is not among the loaded rows
  // is treated like no open order, and then the first row is opened whichever way the step goes.
  const std::vector<Case> cases{
      {"down from the middle", ids, QStringLiteral("b"), 1, QStringLiteral("c")},
      {"up from the middle", ids, QStringLiteral("b"), -1, QStringLiteral("a")},
      {"down on the last does nothing", ids, QStringLiteral("c"), 1, std::nullopt},
      {"up on the first does nothing", ids, QStringLiteral("a"), -1, std::nullopt},
      {"nothing open: up opens the first", ids, std::nullopt, -1, QStringLiteral("a")},
      {"an order not loaded: down opens the first", ids, QStringLiteral("zz"), 1, QStringLiteral("a")},
      {"no rows", {}, QStringLiteral("a"), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stepTarget(c.ids, c.open, c.delta), c.target);
  }
}

TEST(OrdersRules, BulkResults) {
  const PosStrings en(QStringLiteral("en"));
  // In this result "skipped" is a number and the failures are a list, while the booking result
  // below has a list under "skipped".
  const api::BulkOrderStatusResultDto confirmed = api::BulkOrderStatusResultDto::fromJson(Json{
      {"updated", 3},
      {"skipped", 1},
      {"failed",
       Json::array({{{"id", "o1"}, {"reason", "Not pending"}}, {{"id", "0123456789abcdef"}, {"reason", "Gone"}}})}});
  // Failures are counted as skipped for the toast: 1 skipped and 2 failed make 3.
  EXPECT_EQ(bulkConfirmToast(en, confirmed), QStringLiteral("3 updated, 3 skipped"));
  const std::vector<api::AppOrderRowDto> rows{test::orderRow("o1")};
  // The order's number can only be found if its row is loaded. "o1" is, and gives #N-o1; the other
  // id is not, and falls back to its first eight characters, 01234567.
  EXPECT_EQ(bulkProblemLines(rows, confirmed.failed),
            (std::vector<BulkProblemLine>{{QStringLiteral("#N-o1"), QStringLiteral("Not pending")},
                                          {QStringLiteral("#01234567"), QStringLiteral("Gone")}}));
  const api::BulkBookShipmentsResultDto booked =
      api::BulkBookShipmentsResultDto::fromJson(Json{{"queued", 4}, {"skipped", Json::array()}});
  EXPECT_EQ(bulkBookToast(en, booked), QStringLiteral("4 parcels queued for booking."));
  // An id shorter than eight characters is given back whole.
  EXPECT_EQ(numberOf(rows, QStringLiteral("short")), QStringLiteral("short"));
}

TEST(OrdersRules, TheExportIsNamedForTodaysShopDate) {
  // 23:30 UTC on 4 March is already 5 March in the shop.
  EXPECT_EQ(ordersExportName(*Instant::parseIso8601(u"2025-03-04T23:30:00Z")), QStringLiteral("orders-2025-03-05.csv"));
  // 10:00 UTC is 16:00 in the shop, still the 5th, so both instants give the same name.
  EXPECT_EQ(ordersExportName(*Instant::parseIso8601(u"2025-03-05T10:00:00Z")), QStringLiteral("orders-2025-03-05.csv"));
}

TEST(OrdersRules, AnOrderRow) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    // Laid over the fixture's default order, so a case lists only what it changes.
    Json extra;
    const char* sub;
    std::vector<CellMark> marks;
    std::optional<QString> tip;
    const char* csv;
    std::vector<CellBadge> badges;
  };
  // The marks, the tip and the CSV text follow the fraud class, but a repeat adds only a second
  // mark and a second line to the tip; the CSV text leaves it out. In the second case "Paid"
  // appears twice: the good one is the payment, the info one the paid traffic. The traffic value
  // "someday" is not recognised and gets no badge, and a missing name is replaced by "Customer".
  const std::vector<Case> cases{
      {"blocked, no name, a parcel on its way",
       Json{{"fraudClassification", "FRAUD"},
            {"customerName", nullptr},
            {"itemCount", 3},
            {"shipmentStatus", "IN_TRANSIT"},
            {"courier", "REDX"}},
       "Customer \u00B7 3 items",
       {{Glyph::shield, Tone::bad}},
       QStringLiteral("Blocked"),
       "#N-a Blocked",
       {{QStringLiteral("Pending"), Tone::warn},
        {QStringLiteral("Unpaid"), Tone::warn},
        {QStringLiteral("RedX \u00B7 In transit"), Tone::info},
        {QStringLiteral("web"), Tone::neutral}}},
      {"held for review, a repeat, from a landing page by paid ads",
       Json{{"fraudClassification", "REVIEW"},
            {"duplicateOfNumber", "1041"},
            {"paymentStatus", "PAID"},
            {"placedOn", "landing_page"},
            {"traffic", "paid"}},
       "Rupa a \u00B7 1 item",
       {{Glyph::shield, Tone::warn}, {Glyph::repeat, Tone::warn}},
       QStringLiteral("Held for review\nLooks like a repeat of #1041"),
       "#N-a Held for review",
       {{QStringLiteral("Pending"), Tone::warn},
        {QStringLiteral("Paid"), Tone::good},
        {QStringLiteral("Landing page"), Tone::neutral},
        {QStringLiteral("Paid"), Tone::info}}},
      {"a genuine order has no mark and no tip",
       Json{{"fraudClassification", "REAL"}, {"paymentStatus", "FAILED"}, {"traffic", "someday"}},
       "Rupa a \u00B7 1 item",
       {},
       std::nullopt,
       "#N-a",
       {{QStringLiteral("Pending"), Tone::warn},
        {QStringLiteral("Payment failed"), Tone::bad},
        {QStringLiteral("web"), Tone::neutral}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row = orderTableRow(en, test::orderRow("a", c.extra));
    // Asserted, because the next line takes the first cell without checking.
    ASSERT_EQ(row.cells.size(), 1u);
    const TableCell& cell = row.cells[0];
    EXPECT_EQ(cell.text, QStringLiteral("#N-a"));
    EXPECT_EQ(cell.tone, std::nullopt) << "the marks carry the tone, the number stays plain";
    EXPECT_EQ(cell.marks, c.marks);
    EXPECT_EQ(cell.tip, c.tip);
    EXPECT_EQ(cell.csv, QString::fromUtf8(c.csv));
    EXPECT_EQ(cell.sub, QString::fromUtf8(c.sub));
    // No case changes the total or the time, so these two come from the fixture and are the same
    // each time.
    EXPECT_EQ(cell.end, QStringLiteral("৳1,250.00"));
    EXPECT_EQ(cell.endSub, QStringLiteral("15/12/2026, 14:00"));
    EXPECT_EQ(cell.badges, c.badges);
  }
}

TEST(IncompleteRules, PagesGrowByThirtyAndASearchStartsOver) {
  IncompleteQuery q;
  EXPECT_EQ(q.limit, 30);
  // The limit itself grows, 30 to 60 to 90, so a longer list is asked for as one larger page and
  // not as a further one.
  q = showMore(showMore(q));
  EXPECT_EQ(q.limit, 90);
  // A search starts from a fresh query, so the grown limit is not carried over, and the blanks
  // around the text are dropped.
  const IncompleteQuery s = searched(QStringLiteral("  rahim "));
  EXPECT_EQ(s.limit, 30);
  EXPECT_EQ(s.q, QStringLiteral("rahim"));
}

TEST(IncompleteRules, TheChatLinkCarriesTheInternationalDigits) {
  struct Case {
    const char* typed;
    const char* link;
  };
  // The link wants digits only, with the country code first. 01711-234567 loses its hyphen and its
  // leading 0 becomes 880; Bangla digits are turned into ASCII ones and then treated the same way.
  // The prefix 00 has to be recognised before the single 0, or 0044 20 7946 0958 would be taken
  // for a local number and start with 880.
  for (const Case& c :
       {Case{"01711-234567", "https://wa.me/8801711234567"}, Case{"+880 1812 345678", "https://wa.me/8801812345678"},
        Case{"০১৯১১২২৩৩৪৪", "https://wa.me/8801911223344"}, Case{"0044 20 7946 0958", "https://wa.me/442079460958"}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(whatsappLink(QString::fromUtf8(c.typed)).toString(), QString::fromLatin1(c.link));
  }
}

TEST(IncompleteRules, ItemsText) {
  // The call passes no item, so the mustard oil and its quantity of 2 come from the fixture's own
  // checkout.
  const api::IncompleteOrderDto c = api::IncompleteOrderDto::fromJson(test::checkoutJson("k1", "Rahim", "01711000000"));
  EXPECT_EQ(checkoutItemsText(c), QStringLiteral("Mustard oil \u00D72"));
}

}  // namespace
}  // namespace ivrelt
