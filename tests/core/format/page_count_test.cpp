// The page count of the service's lists (sales, shift history, quotations) at the edges.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/format/page_count.h"

namespace ivrelt {
namespace {

// Counts round up, so 21 entries at 20 a page need two pages. The cap has to apply before the
// count is narrowed to int: 2^40 entries at 20 a page would be 54,975,581,389 pages. With the
// largest total, adding limit minus one before dividing would overflow.
TEST(ListPageCount, RoundsUpWithinOneAndTheCap) {
  struct Case {
    const char* name;
    std::int64_t total;
    std::int64_t limit;
    int want;
  };
  const Case cases[] = {
      {"nothing is one page", 0, 20, 1},
      {"a negative total is one page", -3, 20, 1},
      {"one", 1, 20, 1},
      {"a full page", 20, 20, 1},
      {"one past a full page", 21, 20, 2},
      {"exactly two pages", 40, 20, 2},
      {"41 of 20 a page", 41, 20, 3},
      {"a limit of 0 is one page", 5, 0, 1},
      {"a negative limit is one page", 5, -20, 1},
      {"capped", 1'000'000'000'000LL, 1, kMaxListPages},
      {"capped at 20 a page", std::int64_t(1) << 40, 20, kMaxListPages},
      {"the largest total does not overflow", INT64_MAX, 20, kMaxListPages},
      {"one page short of the cap", std::int64_t(kMaxListPages - 1) * 20, 20, kMaxListPages - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listPageCount(c.total, c.limit), c.want);
  }
}

// Both functions must agree with the page count. For 41 entries at 20 there are three pages, so
// page 9 comes back to 3 with no next page, and page 0 becomes 1 with one. A limit of zero or less
// makes a single page, whatever the total.
TEST(ListPageCount, NextPageAndThePageAskedForFollowTheSameRule) {
  struct Case {
    const char* name;
    int page;
    std::int64_t total;
    std::int64_t limit;
    bool next;
    int within;
  };
  const Case cases[] = {
      {"first of three", 1, 41, 20, true, 1},
      {"last of three", 3, 41, 20, false, 3},
      {"past the end comes back to the last", 9, 41, 20, false, 3},
      {"below the first", 0, 41, 20, true, 1},
      {"empty list", 1, 0, 20, false, 1},
      {"a limit of 0 is one page", 1, 500, 0, false, 1},
      {"a negative limit is one page", 2, 500, -1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listHasNextPage(c.page, c.total, c.limit), c.next);
    EXPECT_EQ(listPageWithin(c.page, c.total, c.limit), c.within);
  }
}

}  // namespace
}  // namespace ivrelt
