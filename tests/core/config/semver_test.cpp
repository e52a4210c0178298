#include <gtest/gtest.h>

#include "core/config/semver.h"

namespace {

using ivrelt::compareVersions;

TEST(CompareVersions, OrdersByTheFirstThreeNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.2", "1.2.0", 0},
      {"1.10.0", "1.9.9", 1},
      {"1.2.3", "1.2.4", -1},
      {"1.2.3-beta", "1.2.3", 0},
      {"1.2.3+10", "1.2.3+9", 0},
      {"1.2.3.4", "1.2.3.5", 0},
      {"1.x.5", "1.0.5", 0},
      {"", "0.0.0", 0},
      {"2", "1.99.99", 1},
      {"1.1.5", "1.1.5", 0},
      {"0.9", "1", -1},
      {"01.02.03", "1.2.3", 0},
      {"1.2-rc.5", "1.2.0", 0},  // the cut comes before the split
      {"1.2.3-1.9.9", "1.2.3", 0},
      {"1..3", "1.0.3", 0},                  // an empty piece counts as 0
      {"1. 2.3", "1.0.3", 0},                // so does one with a blank
      {"99999999999999999999.1", "0.1", 0},  // beyond 64 bits
      {"9223372036854775807", "9223372036854775806", 1},
      {"1.2.3", "1.2.10", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
