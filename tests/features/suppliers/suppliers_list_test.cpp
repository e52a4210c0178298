// The suppliers list's rules: what each change of the filter sends, the page count, the card's
// states and texts, and a row's cells.
#include <gtest/gtest.h>

#include <string>

#include "core/state/async_value.h"
#include "features/suppliers/model/suppliers_list.h"
#include "suppliers_rig.h"

namespace ivrelt {
namespace {

// Writes an optional field only when it is set, so a query that leaves includeInactive out reads
// differently from one that sends false. The cases below rely on this to prove that nothing was
// sent.
std::string describeSuppliersQuery(const SuppliersFilter& filter) {
  const api::AppShopSuppliersQuery query = suppliersQuery(filter);
  std::string out = "page=" + std::to_string(query.page);
  if (query.q) out += " q=" + query.q->toStdString();
  if (query.includeInactive) out += std::string(" includeInactive=") + (*query.includeInactive ? "true" : "false");
  return out;
}

TEST(SuppliersListTest, SegmentsAndSearchGoBackToPageOneAndPagingKeepsThem) {
  const SuppliersFilter start;
  // The page is set last because a change of search or segment goes back to page 1; in the other
  // order the 3 would be lost.
  const SuppliersFilter onThree = withSuppliersPage(withSuppliersSearch(start, QStringLiteral("rahim")), 3);
  const SuppliersFilter allOnThree = withSuppliersPage(withSuppliersAll(start, true), 3);
  struct Case {
    const char* name;
    SuppliersFilter filter;
    const char* want;
  };
  // The filters that start from page 3 matter most: changing one of search and segment must reset
  // the page but keep the other, so rahim on page 3 becomes page 1, still with q=rahim.
  const Case cases[] = {
      {"first visit: active, no search", start, "page=1"},
      {"all sends includeInactive", withSuppliersAll(start, true), "page=1 includeInactive=true"},
      {"back to active sends nothing", withSuppliersAll(allOnThree, false), "page=1"},
      {"search trimmed", withSuppliersSearch(start, QStringLiteral("  01711 ")), "page=1 q=01711"},
      {"blanks send no q", withSuppliersSearch(start, QStringLiteral("   ")), "page=1"},
      {"paging keeps the search", onThree, "page=3 q=rahim"},
      {"a segment on page 3 goes to page 1", withSuppliersAll(onThree, true), "page=1 q=rahim includeInactive=true"},
      {"a search on page 3 goes to page 1", withSuppliersSearch(allOnThree, QStringLiteral("ka")),
       "page=1 q=ka includeInactive=true"},
      {"page 0 is page 1", withSuppliersPage(start, 0), "page=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describeSuppliersQuery(c.filter), c.want);
  }
  // Each distinct filter is its own page of the family.
  EXPECT_NE(qHash(withSuppliersAll(start, true)), qHash(start));
}

TEST(SuppliersListTest, TheCardFollowsThePageAndItsTotal) {
  const PosStrings strings(QStringLiteral("en"));
  struct Case {
    const char* name;
    int rows;
    int total;
    const char* q;
    PageState state;
    int pages;
    const char* emptyTitle;
  };
  // Pages are rounded up at 20 a page: 41 suppliers fill two pages and leave one over, which makes
  // 3, while exactly 20 stay on one. A total of 0 still counts as 1 page. The empty title follows
  // the search text alone, so it is filled in even when there are rows to show.
  const Case cases[] = {
      {"41 of 20 a page is 3 pages", 20, 41, "", PageState::content, 3, "No suppliers yet"},
      {"exactly 20 is one page", 20, 20, "", PageState::content, 1, "No suppliers yet"},
      {"no suppliers yet", 0, 0, "", PageState::empty, 1, "No suppliers yet"},
      {"a search without hits", 0, 0, "zz", PageState::empty, 1, "No supplier matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json rows = Json::array();
    for (int i = 0; i < c.rows; ++i) rows.push_back(test::supplierJson("s" + std::to_string(i), "Supplier"));
    const AsyncValue<api::SupplierPageDto> page =
        AsyncValue<api::SupplierPageDto>::data(api::SupplierPageDto::fromJson(test::supplierPageJson(rows, c.total)));
    const ListFrameView view =
        suppliersListView(strings, withSuppliersSearch(SuppliersFilter{}, QString::fromUtf8(c.q)), &page);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.pages, c.pages);
    EXPECT_EQ(view.emptyTitle, QString::fromUtf8(c.emptyTitle));
    EXPECT_EQ(view.emptyBody,
              QStringLiteral("Add the people you buy stock from, then raise purchase orders against them."));
  }
  // While loading there are no rows or total yet, and the card must not pass for an empty list.
  const AsyncValue<api::SupplierPageDto> loading = AsyncValue<api::SupplierPageDto>::loading();
  EXPECT_EQ(suppliersListView(strings, {}, &loading).state, PageState::loading);
}

TEST(SuppliersListTest, ARowShowsTheBadgeTheDashAndWhatIsOwedInTheWarnColourAboveZero) {
  const PosStrings strings(QStringLiteral("en"));
  struct Case {
    const char* name;
    Json extra;
    const char* phone;
    const char* owed;
    bool warn;
    bool badge;
  };
  // The warn colour starts at the smallest amount owed: 0.01 has it, 0.00 and the credit of
  // -150.50 do not. The minus sign stands before the currency sign. A phone of blanks shows the
  // same dash as a missing one, and the badge depends on isActive alone, not on the balance.
  const Case cases[] = {
      {"nothing owed, no phone", Json{{"balance", "0.00"}}, "\u2014", "\u09f30.00", false, false},
      {"a paisa owed", Json{{"balance", "0.01"}, {"phone", "01711000000"}}, "01711000000", "\u09f30.01", true, false},
      {"a credit", Json{{"balance", "-150.50"}}, "\u2014", "-\u09f3150.50", false, false},
      {"switched off", Json{{"isActive", false}, {"balance", "1250.00"}}, "\u2014", "\u09f31,250.00", true, true},
      {"a blank phone is none", Json{{"phone", "  "}}, "\u2014", "\u09f30.00", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json row = test::supplierJson("s1", "Rahim Traders", c.extra);
    // Replaces the default count of 0, so the third cell can show 12 only if it reads this field.
    row["purchaseCount"] = 12;
    const TableRow r = supplierTableRow(strings, api::SupplierDto::fromJson(row), QStringLiteral("BDT"));
    ASSERT_EQ(r.cells.size(), 4u);
    EXPECT_EQ(r.id, QStringLiteral("s1"));
    EXPECT_EQ(r.cells[0].text, QStringLiteral("Rahim Traders"));
    EXPECT_EQ(r.cells[0].badgeAfter.has_value(), c.badge);
    if (c.badge) EXPECT_EQ(r.cells[0].badgeAfter->text, QStringLiteral("Switched off"));
    EXPECT_EQ(r.cells[1].text, QString::fromUtf8(c.phone));
    EXPECT_EQ(r.cells[2].text, QStringLiteral("12"));
    EXPECT_EQ(r.cells[3].text, QString::fromUtf8(c.owed));
    // Compares with a set optional, so a cell with no tone or with another tone counts as not
    // warned, and one check serves both values of `warn`.
    EXPECT_EQ(r.cells[3].tone == std::optional<Tone>(Tone::warn), c.warn);
  }
}

}  // namespace
}  // namespace ivrelt
