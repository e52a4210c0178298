// The serials card's rules: when it shows, when entry is open, the scan counts and what a save
// sends.
#include <gtest/gtest.h>

#include "features/orders/model/order_serials.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {
namespace {

// The literal texts expected below are the English ones, so they hold only with this locale.
const MobileStrings kMs{PosStrings(QStringLiteral("en"))};

// Goes through fromJson, so the tests start from parsed service data: "units" holds serials
// already recorded, "missing" how many each order line still lacks.
api::OrderSerialsDto serials(Json units, Json missing) {
  return api::OrderSerialsDto::fromJson(Json{{"units", std::move(units)}, {"missing", std::move(missing)}});
}

const Json kUnit = Json{
    {"serial", "SN-1"}, {"status", "SOLD"}, {"orderItemId", "i-1"}, {"warrantyEndsAt", "2026-03-04T20:00:00.000Z"}};
// The counts matter below: four typed serials fill the Phone line exactly, and the Charger line
// stays short by one.
const Json kTwoMissing = Json::array({Json{{"orderItemId", "i-1"}, {"name", "Phone"}, {"missing", 4}},
                                      Json{{"orderItemId", "i-2"}, {"name", "Charger"}, {"missing", 1}}});

TEST(OrderSerials, WhenTheCardShowsAndWhetherEntryIsOpen) {
  const api::OrderSerialsDto none = serials(Json::array(), Json::array());
  const api::OrderSerialsDto done =
      serials(Json::array({kUnit, Json{{"serial", "SN-2"}, {"status", "SOLD"}}}), Json::array());
  const api::OrderSerialsDto toScan = serials(Json::array(), kTwoMissing);
  // One row per situation. data is null where nothing has loaded, and fields is the number of
  // lines expected to offer an entry field.
  struct Case {
    const char* name;
    SerialsLoad load;
    const api::OrderSerialsDto* data;
    const char* status;
    bool canUpdate;
    bool shown;
    bool failed;
    bool save;
    int fields;
  };
  // The last three rows share the same missing serials and differ only in status and permission.
  // Entry opens for PENDING with the right to update, giving two fields and a save; losing either
  // condition closes it but leaves the card shown.
  const Case cases[] = {
      {"still loading", SerialsLoad::loading, nullptr, "PENDING", true, false, false, false, 0},
      {"a failed load offers a retry", SerialsLoad::failed, nullptr, "PENDING", true, true, true, false, 0},
      {"no serial goods", SerialsLoad::loaded, &none, "PENDING", true, false, false, false, 0},
      {"delivered, all scanned", SerialsLoad::loaded, &done, "DELIVERED", true, true, false, false, 0},
      {"pending, may update", SerialsLoad::loaded, &toScan, "PENDING", true, true, false, true, 2},
      {"pending, may not update", SerialsLoad::loaded, &toScan, "PENDING", false, true, false, false, 0},
      {"shipped, may update", SerialsLoad::loaded, &toScan, "SHIPPED", true, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SerialsCardView v = serialsCardView(kMs, c.load, c.data, QString::fromUtf8(c.status), c.canUpdate, {});
    EXPECT_EQ(v.shown, c.shown);
    EXPECT_EQ(v.failed, c.failed);
    EXPECT_EQ(v.save, c.save);
    int fields = 0;
    for (const SerialLineView& line : v.lines) fields += line.field ? 1 : 0;
    EXPECT_EQ(fields, c.fields);
  }

  const SerialsCardView delivered =
      serialsCardView(kMs, SerialsLoad::loaded, &done, QStringLiteral("DELIVERED"), true, {});
  EXPECT_EQ(delivered.hint, QStringLiteral("The units in this order, for a warranty claim."));
  // Fatal on a mismatch, because the next checks index both units.
  ASSERT_EQ(delivered.units.size(), 2u);
  // The warranty end on the shop clock: 20:00 UTC on 4 March is 5 March in the shop.
  EXPECT_EQ(delivered.units[0].warranty, QStringLiteral("Warranty until 5 Mar 2026"));
  // The second unit was built without warrantyEndsAt, which must read as no warranty and not as an
  // empty text.
  EXPECT_EQ(delivered.units[1].warranty, QStringLiteral("No warranty"));

  const SerialsCardView closed =
      serialsCardView(kMs, SerialsLoad::loaded, &toScan, QStringLiteral("SHIPPED"), true, {});
  // With entry closed the line still has to tell how many serials are missing.
  EXPECT_EQ(closed.lines[0].label, QStringLiteral("Phone: 4 still to scan"));
}

TEST(OrderSerials, ScannedCountAndSaveBodyFollowTheTypedSerials) {
  const api::OrderSerialsDto toScan = serials(Json::array(), kTwoMissing);
  // Comma, semicolon and line break each separate serials, and the blanks around them are dropped:
  // the first text gives A1, A2, A3 and A4, the second nothing but empty pieces.
  QHash<QString, QString> fields{{QStringLiteral("i-1"), QStringLiteral("A1, A2; A3\nA4")},
                                 {QStringLiteral("i-2"), QStringLiteral(" ,, ; ")}};
  const SerialsCardView v = serialsCardView(kMs, SerialsLoad::loaded, &toScan, QStringLiteral("PENDING"), true, fields);
  EXPECT_EQ(v.lines[0].scanned, QStringLiteral("4 of 4 scanned"));
  EXPECT_EQ(v.lines[1].scanned, QStringLiteral("0 of 1 scanned"));

  const std::optional<api::AssignSerialsDto> body = serialsToSave(toScan, fields);
  ASSERT_TRUE(body.has_value());
  // Line i-2 is left out altogether, as its text holds no serial; it isn't sent with an empty
  // list.
  EXPECT_EQ(body->toJson(), Json::parse(R"({"lines":[{"orderItemId":"i-1","serials":["A1","A2","A3","A4"]}]})"));
  // With nothing usable typed there is no body at all, so a caller must check the optional before
  // sending.
  EXPECT_FALSE(serialsToSave(toScan, {}).has_value());
  EXPECT_FALSE(serialsToSave(toScan, {{QStringLiteral("i-2"), QStringLiteral(" ; ")}}).has_value());
}

}  // namespace
}  // namespace ivrelt
