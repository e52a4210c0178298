// The purchase orders list's rules: what each change of the filter sends, the page count, the
// states of the card, a row's figures and where the heading leads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/state/async_value.h"
#include "features/purchases/model/purchases_list.h"
#include "purchases_fixtures.h"

namespace ivrelt {
namespace {

// Turns a filter into one comparable line. Optional fields appear only when the query sets them,
// so the text also proves what is left out. The status goes through toJson to show the word the
// service would get.
std::string describeQuery(const PurchasesFilter& filter) {
  const api::AppShopPurchasesListQuery query = purchasesQuery(filter);
  std::string out = "page=" + std::to_string(filter.page);
  if (query.q) out += " q=" + query.q->toStdString();
  if (query.status) out += " status=" + query.status->toJson().get<std::string>();
  if (query.supplierId) out += " supplierId=" + query.supplierId->toStdString();
  return out;
}

// Each case is a chain of with... calls on immutable filters: every call returns a new one, so
// start, onThree and partialOnThree can be shared between cases.
TEST(PurchasesListTest, ChipsAndSearchGoBackToPageOneAndPagingKeepsThem) {
  const PurchasesFilter start = startPurchasesFilter(std::nullopt);
  const PurchasesFilter onThree = withPurchasePage(withPurchaseSearch(start, QStringLiteral("PO-1")), 3);
  const PurchasesFilter partialOnThree = withPurchasePage(withPurchaseStatus(start, QStringLiteral("PARTIAL")), 3);
  struct Case {
    const char* name;
    PurchasesFilter filter;
    const char* want;
  };
  // A search or a chip changes what is listed, so page 3 may no longer exist and the filter
  // returns to page 1; with "PO-1" on page 3, choosing DRAFT gives page 1 and keeps the search.
  // Statuses match by exact case, so "partial" is not sent. A page of 0 is raised to 1.
  const Case cases[] = {
      {"first visit", start, "page=1"},
      {"supplier from the route", startPurchasesFilter(QStringLiteral("sup-9")), "page=1 supplierId=sup-9"},
      {"empty supplier is none", startPurchasesFilter(QString()), "page=1"},
      {"search trimmed", withPurchaseSearch(start, QStringLiteral("  PO-1 ")), "page=1 q=PO-1"},
      {"blanks send no q", withPurchaseSearch(start, QStringLiteral("   ")), "page=1"},
      {"paging keeps the search", onThree, "page=3 q=PO-1"},
      {"search on page 3 is page 1", withPurchaseSearch(onThree, QStringLiteral("PO-2")), "page=1 q=PO-2"},
      {"chip on page 3 is page 1", withPurchaseStatus(onThree, QStringLiteral("DRAFT")), "page=1 q=PO-1 status=DRAFT"},
      {"the chosen chip again is page 1", withPurchaseStatus(partialOnThree, QStringLiteral("PARTIAL")),
       "page=1 status=PARTIAL"},
      {"All clears the status", withPurchaseStatus(partialOnThree, std::nullopt), "page=1"},
      {"an unknown status is left out", withPurchaseStatus(start, QStringLiteral("partial")), "page=1"},
      {"page below 1", withPurchasePage(start, 0), "page=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describeQuery(c.filter), c.want);
  }
}

// Pages are the total divided by 20, rounded up: 41 gives 3 and exactly 20 gives 1. With no orders
// the count is still 1, while the card turns to its empty state.
TEST(PurchasesListTest, ThePageCountAndTheCardsState) {
  const PosStrings strings(QStringLiteral("en"));
  struct Case {
    const char* name;
    int rows;
    int total;
    PageState state;
    int pages;
  };
  const Case cases[] = {
      {"41 orders", 20, 41, PageState::content, 3},
      {"exactly 20", 20, 20, PageState::content, 1},
      {"none", 0, 0, PageState::empty, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json rows = Json::array();
    for (int i = 0; i < c.rows; ++i) rows.push_back(test::poRowJson("po-" + std::to_string(i)));
    // The view takes a pointer to the page, so the value needs a name and must live until the view
    // has been built.
    const AsyncValue<api::PurchasePageDto> page =
        AsyncValue<api::PurchasePageDto>::data(api::PurchasePageDto::fromJson(test::poPageJson(rows, c.total)));
    const ListFrameView view = purchasesListView(strings, startPurchasesFilter(std::nullopt), {.page = &page});
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.pages, c.pages);
    // The title for the empty state is filled in whatever the state, so it is checked in every
    // case.
    EXPECT_EQ(view.emptyTitle, u"No purchase orders");
  }
  const AsyncValue<api::PurchasePageDto> loading = AsyncValue<api::PurchasePageDto>::loading();
  EXPECT_EQ(purchasesListView(strings, {}, {.page = &loading}).state, PageState::loading);
}

// The last cell is what was received less what went back: 1000.00 - 250.00 = 750.00. Times arrive
// in UTC and are shown six hours ahead, so 04:00Z reads 10:00. Without an orderedAt the date falls
// back to createdAt.
TEST(PurchasesListTest, ARowShowsWhatWasKeptAndThePlacingDate) {
  const PosStrings strings(QStringLiteral("en"));
  struct Case {
    const char* name;
    Json extra;
    const char* date;
    const char* status;
    const char* received;
  };
  const Case cases[] = {
      {"a draft is dated by its writing", Json{{"status", "DRAFT"}}, "10/12/2026, 10:00", "Draft", "৳0.00"},
      {"a placed order by its placing",
       Json{{"status", "RECEIVED"},
            {"orderedAt", "2026-12-11T06:30:00.000Z"},
            {"receivedTotal", "1000.00"},
            {"returnedTotal", "250.00"}},
       "11/12/2026, 12:30", "Received", "৳750.00"},
      {"an unknown status is neutral and keyless", Json{{"status", "LOST"}}, "10/12/2026, 10:00", "sf.po.status.",
       "৳0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row =
        purchaseTableRow(strings, api::PurchaseOrderDto::fromJson(test::poRowJson("po-1", c.extra)), "BDT");
    // The count is asserted first, as the checks below index cells up to 5.
    ASSERT_EQ(row.cells.size(), 6u);
    EXPECT_EQ(row.id, u"po-1");
    EXPECT_EQ(row.cells[2].text, QString::fromUtf8(c.status));
    EXPECT_EQ(row.cells[3].text, QString::fromUtf8(c.date));
    EXPECT_EQ(row.cells[4].text, QString::fromUtf8("৳1,250.00"));
    EXPECT_EQ(row.cells[5].text, QString::fromUtf8(c.received));
  }
}

// The supplier id is escaped in both routes: in "sup 1/2" the space becomes %20 and the slash %2F.
// A bare slash would split the path into one more segment.
TEST(PurchasesListTest, AFilteredListLeadsBackToItsSupplierAndWritesNewOrdersToIt) {
  const PurchasesFilter all = startPurchasesFilter(std::nullopt);
  EXPECT_EQ(purchasesBackRoute(all), std::nullopt);
  EXPECT_EQ(newPurchaseRoute(all), u"/shop/purchases/new");
  const PurchasesFilter one = startPurchasesFilter(QStringLiteral("sup 1/2"));
  EXPECT_EQ(purchasesBackRoute(one), std::optional<QString>(QStringLiteral("/shop/suppliers/sup%201%2F2")));
  EXPECT_EQ(newPurchaseRoute(one), u"/shop/purchases/new?supplier=sup%201%2F2");
}

}  // namespace
}  // namespace ivrelt
