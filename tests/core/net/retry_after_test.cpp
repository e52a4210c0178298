/*
 * Runs retryAfterFrom over one table of response headers and JSON details and compares the
 * optional number of seconds it returns. The rows fix the order of the sources: a retry-after
 * header, then the first header whose name begins with retry-after-, then retryAfterSeconds in the
 * details. Header names match in any case. A date in the header does not read as seconds, so the
 * details answer instead.
 */
#include <gtest/gtest.h>

#include "core/net/retry_after.h"

using namespace ivrelt;
using namespace ivrelt::net;
using std::chrono::seconds;

// Fractions differ by source: the header text 5.5 gives nullopt, while the number 7.9 in the
// details is cut to 7 seconds. 18'000'000'000'000'000'000 fits an unsigned 64-bit integer but not
// a signed one, so it must give nullopt and not a wrapped, negative count.
TEST(RetryAfter, ReadsTheHeaderThenARetryAfterHeaderThenTheDetails) {
  const struct {
    const char* name;
    HttpHeaders headers;
    Json details;
    std::optional<seconds> expected;
  } cases[] = {
      {"seconds", {{"Retry-After", "120"}}, Json::object(), seconds(120)},
      {"blanks and plus", {{"retry-after", " +5 "}}, Json::object(), seconds(5)},
      {"zero", {{"retry-after", "0"}}, Json::object(), seconds(0)},
      {"date falls back to details",
       {{"retry-after", "Wed, 21 Oct 2026 07:28:00 GMT"}},
       {{"retryAfterSeconds", 7.9}},
       seconds(7)},
      {"fraction does not read", {{"retry-after", "5.5"}}, Json::object(), std::nullopt},
      {"negative does not read", {{"retry-after", "-5"}}, {{"retryAfterSeconds", -3}}, std::nullopt},
      {"first retry-after-* header",
       {{"x-a", "1"}, {"Retry-After-Seconds", "3"}, {"retry-after-ms", "9"}},
       Json::object(),
       seconds(3)},
      {"retry-after wins over retry-after-*",
       {{"retry-after-x", "3"}, {"retry-after", "4"}},
       Json::object(),
       seconds(4)},
      {"details integer", {}, {{"retryAfterSeconds", 4}}, seconds(4)},
      {"details above 1e15", {}, {{"retryAfterSeconds", 4'000'000'000'000'000LL}}, seconds(4'000'000'000'000'000LL)},
      {"details beyond any duration", {}, {{"retryAfterSeconds", 1e300}}, std::nullopt},
      {"details unsigned beyond any duration",
       {},
       {{"retryAfterSeconds", 18'000'000'000'000'000'000ULL}},
       std::nullopt},
      {"details text does not read", {}, {{"retryAfterSeconds", "4"}}, std::nullopt},
      {"details not an object", {}, Json::array({1}), std::nullopt},
      {"nothing", {}, Json::object(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(retryAfterFrom(c.headers, c.details), c.expected) << c.name;
}
