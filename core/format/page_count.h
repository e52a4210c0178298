#pragma once
// How many pages a list of the service has, for the pager or the load-more under it: one rule
// for every paged list.
#include <cstdint>

namespace ivrelt {

// The most pages a pager offers; a list's total could otherwise overflow the page number.
inline constexpr int kMaxListPages = 1'048'576;

// total / limit rounded up, within 1 and kMaxListPages: an empty list, or an answer without a
// limit, is one page.
int listPageCount(std::int64_t total, std::int64_t limit);
// Whether a page after `page` exists under the same rule (a pager's next, a list's load more).
bool listHasNextPage(int page, std::int64_t total, std::int64_t limit);
// The page asked for within 1 and the list's page count: a link to page 9 of a list that shrank
// to 3 opens page 3.
int listPageWithin(int page, std::int64_t total, std::int64_t limit);

}  // namespace ivrelt
