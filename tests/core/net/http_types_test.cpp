/*
 * Walks one header list through set, add and remove, looking names up in varying case.
 */
#include <gtest/gtest.h>

#include "core/net/http_types.h"

using ivrelt::net::HttpHeaders;

TEST(HttpHeaders, NamesCompareWithoutCaseAndKeepFirstSpelling) {
  HttpHeaders h{{"X-Request-Id", "a"}, {"retry-after", "5"}};
  EXPECT_EQ(h.value("x-request-id"), QString("a"));
  h.set("x-REQUEST-id", "b");
  ASSERT_EQ(h.entries().size(), 2u);
  EXPECT_EQ(h.entries()[0].first, "X-Request-Id");
  EXPECT_EQ(h.entries()[0].second, "b");
  h.add("Retry-After", "7");
  EXPECT_EQ(h.values("RETRY-AFTER"), QStringList({"5", "7"}));
  // After add the name holds 5 and 7; set replaces both with the single 9.
  h.set("retry-after", "9");
  EXPECT_EQ(h.values("retry-after"), QStringList({"9"}));
  h.remove("X-REQUEST-ID");
  EXPECT_FALSE(h.contains("x-request-id"));
}
