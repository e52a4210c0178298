// The serial count: the new on-hand from the marks, the reserved floor, and the count it saves.
#include <gtest/gtest.h>

#include <optional>

#include "core/api/generated/models/inventory.h"
#include "core/catalogue/serial_count.h"

namespace ivrelt::catalogue {
namespace {

// On hand 5 (1 without a serial), 2 reserved; A1 found, A2 and A3 not scanned, N1 and N2 new,
// R1 and R2 restorable, B1 blocked.
api::SerialCountCheckResultDto check(int onHand = 5, int reserved = 2) {
  return api::SerialCountCheckResultDto::fromJson(
      Json{{"onHand", onHand},
           {"reserved", reserved},
           {"unnumbered", 1},
           {"found", Json::array({Json{{"unitId", "u-1"}, {"serial", "A1"}}})},
           {"notScanned",
            Json::array({Json{{"unitId", "u-2"}, {"serial", "A2"}}, Json{{"unitId", "u-3"}, {"serial", "A3"}}})},
           {"newSerials", Json::array({"N1", "N2"})},
           {"restorable", Json::array({Json{{"unitId", "u-4"}, {"serial", "R1"}, {"status", "DAMAGED"}},
                                       Json{{"unitId", "u-5"}, {"serial", "R2"}, {"status", "RMA"}}})},
           {"blocked", Json::array({Json{{"serial", "B1"}, {"reason", "SOLD"}}})}});
}

TEST(SerialCount, TheNewOnHandAddsAddedAndRestoredAndTakesOffRemoved) {
  const struct {
    const char* name;
    SerialCountMarks marks;
    int reserved;
    std::int64_t newOnHand;
    bool canSave;
    QStringList add, remove, restore;
  } cases[] = {
      {"nothing marked", {}, 2, 5, true, {}, {}, {}},
      {"one of each", {.remove = {"A3"}, .add = {"N2"}, .restore = {"R1"}}, 2, 6, true, {"N2"}, {"A3"}, {"R1"}},
      {"all at once, in the check's order",
       {.remove = {"A3", "A2"}, .add = {"N2", "N1"}, .restore = {"R2", "R1"}},
       2,
       7,
       true,
       {"N1", "N2"},
       {"A2", "A3"},
       {"R1", "R2"}},
      {"down to the reserved units", {.remove = {"A2", "A3"}}, 3, 3, true, {}, {"A2", "A3"}, {}},
      {"below the reserved units", {.remove = {"A2", "A3"}}, 4, 3, false, {}, {"A2", "A3"}, {}},
      // Found and blocked units cannot be marked; a mark left from another action counts nothing.
      {"marks the check did not offer",
       {.remove = {"A1", "N1"}, .add = {"B1", "A2"}, .restore = {"X"}},
       2,
       5,
       true,
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SerialCount count = serialCount(check(5, c.reserved), c.marks);
    EXPECT_EQ(count.onHand, 5);
    EXPECT_EQ(count.newOnHand, c.newOnHand);
    EXPECT_EQ(count.change(), c.newOnHand - 5);
    EXPECT_EQ(count.canSave(), c.canSave);
    EXPECT_EQ(count.add, c.add);
    EXPECT_EQ(count.remove, c.remove);
    EXPECT_EQ(count.restore, c.restore);
  }
}

TEST(SerialCount, SavingSendsTheNewOnHandTheTrimmedNoteAndTheMarkedSerials) {
  const auto marked = serialCount(check(), {.remove = {"A2"}, .add = {"N1", "N2"}, .restore = {"R2"}});
  const auto request = serialCountRequest(marked, "v-1", "loc-1", "  shelf two  ");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->toJson().dump(), R"({"variantId":"v-1","counted":7,"locationId":"loc-1","reason":"shelf two",)"
                                      R"("serials":{"add":["N1","N2"],"remove":["A2"],"restore":["R2"]}})");

  // Nothing marked still records the count, with the on-hand as it stands.
  const auto unchanged = serialCountRequest(serialCount(check(), {}), "v-1", "loc-1", "   ");
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->toJson().dump(),
            R"({"variantId":"v-1","counted":5,"locationId":"loc-1","serials":{"add":[],"remove":[],"restore":[]}})");

  EXPECT_FALSE(serialCountRequest(serialCount(check(5, 5), {.remove = {"A2"}}), "v-1", "loc-1", ""));
}

}  // namespace
}  // namespace ivrelt::catalogue
