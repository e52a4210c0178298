#pragma once
// Corner Store's discounts: twenty codes and automatic offers over every phase and type (a
// buy-X-get-Y offer made on the website, capped percentages, product and category scopes,
// limits and dates), the list by phase and search, a create kept by its idempotency key, the
// editor's settings with their explicit nulls, and pause, resume and archive.
#include <cstdint>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

// `nowMs` places the dates around the time the demo starts.
void scriptDiscounts(test::FakeService& service, std::int64_t nowMs);

}  // namespace ivrelt::demo
