// Which buttons a parcel offers, its line in a list, and how a parcel is read from the service's
// two shapes of it.
#include <gtest/gtest.h>

#include "features/shipping/public/parcel.h"
#include "l10n/strings.h"
#include "shipping_fixtures.h"

namespace ivrelt {
namespace {

// Runs each row through parcelButtons three ways: without a link, with a usable link, and with
// links that must be turned down. The expected buttons are written without track, which is added
// for the second pass.
TEST(ParcelButtons, FollowStatusKindCashAndRights) {
  struct Case {
    const char* name;
    const char* status;
    bool forward;
    const char* cod;  // nullptr: none
    bool collected;
    // Three states: empty while the rights are still loading, false without the right, true with
    // it. The first two give the same buttons.
    std::optional<bool> manage;
    ParcelButtons want;
  };
  const ParcelButtons none{};
  // Delivered, forward and 350.00 owed gives sync, cash received, collect back and exchange.
  // Marking the cash as collected swaps the cash button for the badge; zero or no cash removes it;
  // a parcel that is not forward loses collect back and exchange. Cancel belongs to parcels under
  // way, and an empty status counts as one.
  const Case cases[] = {
      {"access loading shows nothing of the managed group", "BOOKED", true, "350.00", false, std::nullopt, none},
      {"without the right only track", "DELIVERED", true, "350.00", false, false, none},
      {"booked: sync and cancel", "BOOKED", true, nullptr, false, true, {.sync = true, .cancel = true}},
      {"in transit: sync and cancel", "IN_TRANSIT", true, "350.00", false, true, {.sync = true, .cancel = true}},
      {"out for delivery: sync and cancel",
       "OUT_FOR_DELIVERY",
       true,
       nullptr,
       false,
       true,
       {.sync = true, .cancel = true}},
      {"unknown status counts as under way", "", true, nullptr, false, true, {.sync = true, .cancel = true}},
      {"delivered with cash owed",
       "DELIVERED",
       true,
       "350.00",
       false,
       true,
       {.sync = true, .codCollected = true, .collectBack = true, .exchange = true}},
      {"delivered, cash received",
       "DELIVERED",
       true,
       "350.00",
       true,
       true,
       {.sync = true, .codDoneBadge = true, .collectBack = true, .exchange = true}},
      {"delivered with zero cash",
       "DELIVERED",
       true,
       "0.00",
       false,
       true,
       {.sync = true, .collectBack = true, .exchange = true}},
      {"delivered without cash",
       "DELIVERED",
       true,
       nullptr,
       false,
       true,
       {.sync = true, .collectBack = true, .exchange = true}},
      {"delivered collect-back or exchange",
       "DELIVERED",
       false,
       "350.00",
       false,
       true,
       {.sync = true, .codCollected = true}},
      {"returned", "RETURNED", true, "350.00", false, true, {.sync = true}},
      {"cancelled", "CANCELLED", true, nullptr, false, true, {.sync = true}},
      {"failed", "FAILED", true, nullptr, false, true, {.sync = true}},
      {"returned keeps the badge of cash received",
       "RETURNED",
       true,
       "350.00",
       true,
       true,
       {.sync = true, .codDoneBadge = true}},
      {"a return parcel under way", "IN_TRANSIT", false, nullptr, false, true, {.sync = true, .cancel = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parcel p{.id = "sh-1",
             .status = QString::fromLatin1(c.status),
             .forward = c.forward,
             .codAmount = c.cod ? std::optional<QString>(QString::fromLatin1(c.cod)) : std::nullopt,
             .codCollected = c.collected};
    EXPECT_EQ(parcelButtons(p, c.manage), c.want);
    p.trackingUrl = QStringLiteral("https://track.example.com/1");
    // Starts from the row's own buttons, so a link may add track and change nothing else, even
    // while the rights are loading or absent.
    ParcelButtons tracked = c.want;
    tracked.track = true;
    EXPECT_EQ(parcelButtons(p, c.manage), tracked) << "track is everyone's";
    // An empty link, two schemes that are not for the web, and an https address without a host.
    // Each must give the same buttons as no link at all.
    for (const char* unsafe : {"", "javascript:alert(1)", "file:///etc/passwd", "https://"}) {
      p.trackingUrl = QString::fromLatin1(unsafe);
      EXPECT_EQ(parcelButtons(p, c.manage), c.want) << unsafe << " is not offered";
    }
  }
}

// The limit is strictly above zero, so 0.01 counts and 0.00 does not. Text that is no number
// counts as no cash instead of failing, and blanks around a number are ignored.
TEST(ParcelButtons, CashCountsOnlyAboveZero) {
  struct Case {
    const char* name;
    std::optional<QString> cod;
    bool want;
  };
  const Case cases[] = {{"none", std::nullopt, false},
                        {"zero", QStringLiteral("0.00"), false},
                        {"unreadable", QStringLiteral("abc"), false},
                        {"blank around", QStringLiteral(" 350 "), true},
                        {"a paisa", QStringLiteral("0.01"), true},
                        {"negative", QStringLiteral("-5"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parcelHasCod(c.cod), c.want);
  }
}

TEST(Parcel, ReadFromAShipmentAndFromTheOrdersSummary) {
  // The overrides replace just the named fields; the id, the status and the 350.00 come from the
  // fixture. An exchange is not forward, and a collection time, whatever its value, becomes
  // codCollected.
  const Parcel full = parcelFromShipment(test::shipment(
      {{"kind", "EXCHANGE"}, {"codCollectedAt", "2026-12-15T10:00:00.000Z"}, {"trackingUrl", "https://t.example/1"}}));
  EXPECT_EQ(full, (Parcel{.id = "sh-1",
                          .status = "DELIVERED",
                          .forward = false,
                          .codAmount = QStringLiteral("350.00"),
                          .codCollected = true,
                          .trackingUrl = QStringLiteral("https://t.example/1")}));
  // The empty status ties in with the button rules above, where it is treated as under way and
  // still offers sync and cancel.
  EXPECT_EQ(parcelFromShipment(test::shipment({{"status", "LOST_IN_SPACE"}})).status, QString())
      << "an unknown status is empty";
  EXPECT_TRUE(parcelFromShipment(test::shipment({{"kind", "REVERSE"}})).forward == false);

  // This summary carries neither a kind nor a collection time, so the parcel is taken as forward
  // with its cash not yet received.
  const api::OrderShipmentSummaryDto summary = api::OrderShipmentSummaryDto::fromJson(
      Json{{"id", "sh-9"}, {"provider", "PATHAO"}, {"status", "IN_TRANSIT"}, {"codAmount", "1200.00"}});
  EXPECT_EQ(parcelFromSummary(summary), (Parcel{.id = "sh-9",
                                                .status = "IN_TRANSIT",
                                                .forward = true,
                                                .codAmount = QStringLiteral("1200.00"),
                                                .codCollected = false}));
}

TEST(ParcelLine, TitleSubtitleAndBadge) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    Json extra;
    const char* title;
    const char* subtitle;
    const char* status;
  };
  // A part that is missing leaves no separator behind. The tracking number is preferred, with the
  // consignment id as the fallback, and the booking time gives way to the creation time: 15:00
  // becomes 14:00 once bookedAt is null. Cash of 0.00 is left out like no cash.
  const Case cases[] = {
      {"an exchange with tracking and cash", Json{{"kind", "EXCHANGE"}}, "#1042 · Steadfast · Exchange",
       "14/12/2026, 15:00 · SF-88120 · Cash to collect: ৳350.00", "Delivered"},
      {"a return pickup", Json{{"kind", "REVERSE"}, {"codAmount", "0.00"}}, "#1042 · Steadfast · Return pickup",
       "14/12/2026, 15:00 · SF-88120", "Delivered"},
      {"no order number, consignment only, created time",
       Json{{"orderNumber", nullptr},
            {"trackingNumber", nullptr},
            {"bookedAt", nullptr},
            {"consignmentId", "C-7"},
            {"codAmount", nullptr},
            {"provider", "OWN_FLEET"}},
       "Own delivery", "14/12/2026, 14:00 · C-7", "Delivered"},
      {"unknown kind counts as a delivery, unknown status is blank",
       Json{{"kind", "SIDEWAYS"}, {"status", "TELEPORTED"}, {"codAmount", nullptr}}, "#1042 · Steadfast",
       "14/12/2026, 15:00 · SF-88120", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParcelLineView v = parcelLineView(en, test::shipment(c.extra));
    // The expected texts hold the middle dot and the taka sign, so they have to be read as UTF-8;
    // Latin-1 would break them apart.
    EXPECT_EQ(v.title, QString::fromUtf8(c.title));
    EXPECT_EQ(v.subtitle, QString::fromUtf8(c.subtitle));
    EXPECT_EQ(v.status, QString::fromUtf8(c.status));
  }
  EXPECT_EQ(parcelLineView(en, test::shipment({{"status", "FAILED"}})).tone, Tone::bad);
}

}  // namespace
}  // namespace ivrelt
