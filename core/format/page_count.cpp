/*
 * Page arithmetic in which the other two functions build on listPageCount.
 */
#include "core/format/page_count.h"

#include <algorithm>

namespace ivrelt {

int listPageCount(std::int64_t total, std::int64_t limit) {
  if (total <= 0 || limit <= 0) return 1;
  // The cap comes before the cast, so a huge total cannot overflow int; 41 rows by 20 give 2 + 1 =
  // 3.
  return static_cast<int>(std::min<std::int64_t>(total / limit + (total % limit == 0 ? 0 : 1), kMaxListPages));
}

bool listHasNextPage(int page, std::int64_t total, std::int64_t limit) { return page < listPageCount(total, limit); }

int listPageWithin(int page, std::int64_t total, std::int64_t limit) {
  return std::clamp(page, 1, listPageCount(total, limit));
}

}  // namespace ivrelt
