#pragma once
// How many pages a list of the service has, for the pager under it.
#include <cstdint>

namespace ivrelt {

// The most pages a pager offers; a list's total could otherwise overflow the page number.
inline constexpr int kMaxListPages = 1'048'576;

// total / limit rounded up, within 1 and kMaxListPages: an empty list, or an answer without a
// limit, is one page.
int listPageCount(std::int64_t total, std::int64_t limit);

}  // namespace ivrelt
