// The courier booking's state: what it sends for the estimate and the booking, which changes
// clear the estimate, and the key of one opening.
#include <gtest/gtest.h>

#include "features/shipping/model/courier_booking.h"
#include "l10n/strings.h"
#include "shipping_fixtures.h"

namespace ivrelt {
namespace {

// The same two connections as in the dialog's tests, in the same order: the first has no
// auto-detect switch, the second has one.
std::vector<api::AppCourierDto> connections() {
  return {api::AppCourierDto::fromJson(Json{{"id", "c-steadfast"}, {"provider", "STEADFAST"}, {"label", "Steadfast"}}),
          api::AppCourierDto::fromJson(Json{{"id", "c-pathao"}, {"provider", "PATHAO"}, {"label", "Pathao Dhaka"}})};
}

// The cash starts at what is still owed: 1000.00 for the fixture's order, 0.00 once 1800.00 is
// paid. Without a customer name the phone number takes its place, and an order with a failed
// shipment gets the other title.
TEST(CourierBooking, OpensWithTheBalanceDueAndTheOrdersTexts) {
  const PosStrings en(QStringLiteral("en"));
  EXPECT_EQ(CourierBooking(test::bookingOrder()).cod(), QStringLiteral("1000.00"));
  EXPECT_EQ(CourierBooking(test::bookingOrder({{"totalPaid", "1800.00"}})).cod(), QStringLiteral("0.00"));
  const CourierBooking booking(test::bookingOrder());
  EXPECT_EQ(booking.title(en), QStringLiteral("Book courier"));
  EXPECT_EQ(booking.bookFor(en), QStringLiteral("Order #1042 for Rahim"));
  EXPECT_EQ(CourierBooking(test::bookingOrder({{"customerName", nullptr}})).bookFor(en),
            QStringLiteral("Order #1042 for 01712-345678"));
  const CourierBooking again(
      test::bookingOrder({{"shipment", {{"id", "sh-1"}, {"provider", "PATHAO"}, {"status", "FAILED"}}}}));
  EXPECT_EQ(again.title(en), QStringLiteral("Book again"));
}

TEST(CourierBooking, TheBodyOfBothRequests) {
  struct Case {
    const char* name;
    const char* cod;
    const char* note;
    Json want;
  };
  // Blank cash and zero are different: "0" is sent as "0.00", while blanks leave codAmount out of
  // the body altogether. A note of blanks is left out the same way, but autoDetectLocation is sent
  // even when it is false.
  const Case cases[] = {
      {"the balance due", "1000.00", "",
       Json{{"connectionId", "c-steadfast"}, {"codAmount", "1000.00"}, {"autoDetectLocation", false}}},
      {"zero", "0", "", Json{{"connectionId", "c-steadfast"}, {"codAmount", "0.00"}, {"autoDetectLocation", false}}},
      {"a lone fraction", ".5", "",
       Json{{"connectionId", "c-steadfast"}, {"codAmount", "0.50"}, {"autoDetectLocation", false}}},
      {"Bengali digits", "১২৫০", "",
       Json{{"connectionId", "c-steadfast"}, {"codAmount", "1250.00"}, {"autoDetectLocation", false}}},
      {"emptied", "  ", "", Json{{"connectionId", "c-steadfast"}, {"autoDetectLocation", false}}},
      {"a note trimmed", "", "  Call first  ",
       Json{{"connectionId", "c-steadfast"}, {"note", "Call first"}, {"autoDetectLocation", false}}},
      {"a note of blanks", "", "   ", Json{{"connectionId", "c-steadfast"}, {"autoDetectLocation", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CourierBooking booking(test::bookingOrder());
    // Read as UTF-8 because of the Bengali digits, which must come out as 1250.00.
    booking.setCod(QString::fromUtf8(c.cod));
    booking.setNote(QString::fromUtf8(c.note));
    EXPECT_FALSE(booking.codInvalid());
    EXPECT_EQ(booking.body(connections()).toJson(), c.want) << "the untouched list sends its first connection";
  }
  // One case per rule: no negative amount, at most two decimals, no letters, and at least one
  // digit. A lone "." fails where ".5" above passes as 0.50.
  for (const char* bad : {"-5", "1.234", "12a", "."}) {
    SCOPED_TRACE(bad);
    CourierBooking booking(test::bookingOrder());
    booking.setCod(QString::fromLatin1(bad));
    EXPECT_TRUE(booking.codInvalid());
  }
}

TEST(CourierBooking, TheSwitchStaysOnAfterItHides) {
  CourierBooking booking(test::bookingOrder());
  // The booking is handed the list on each call, so which courier offers the switch is worked out
  // from the list and the chosen id.
  const std::vector<api::AppCourierDto> list = connections();
  EXPECT_FALSE(booking.offersAutoDetect(list)) << "the first connection is not the one with the switch";
  booking.choose(QStringLiteral("c-pathao"));
  EXPECT_TRUE(booking.offersAutoDetect(list));
  booking.setAutoDetect(true);
  booking.choose(QStringLiteral("c-steadfast"));
  EXPECT_FALSE(booking.offersAutoDetect(list));
  // Hiding the switch does not reset it: the value set under Pathao goes out with Steadfast's id.
  EXPECT_EQ(booking.body(list).toJson().at("autoDetectLocation"), true);
  EXPECT_EQ(booking.body(list).toJson().at("connectionId"), "c-steadfast");
}

// Each change is checked against two things that must agree: the estimate already shown, and the
// ticket of one still on its way. Cash, connection and switch affect the charge and drop both; the
// note keeps both.
TEST(CourierBooking, EstimateClearedByWhatChangesTheChargeOnly) {
  const api::AppQuoteDto quote =
      api::AppQuoteDto::fromJson(Json{{"amount", "70.00"}, {"currency", "BDT"}, {"estimated", true}});
  struct Case {
    const char* name;
    std::function<void(CourierBooking&)> change;
    bool kept;
  };
  const Case cases[] = {
      {"note", [](CourierBooking& b) { b.setNote(QStringLiteral("Call")); }, true},
      {"cash", [](CourierBooking& b) { b.setCod(QStringLiteral("900")); }, false},
      {"connection", [](CourierBooking& b) { b.choose(QStringLiteral("c-pathao")); }, false},
      {"switch", [](CourierBooking& b) { b.setAutoDetect(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CourierBooking booking(test::bookingOrder());
    booking.setEstimate(quote);
    EXPECT_EQ(booking.estimate(), QStringLiteral("৳70")) << "a whole charge without decimals";
    // Taken before the change, as a request in flight would hold it. A ticket taken afterwards
    // would be current whatever the change was.
    const LatestOnly::Ticket asked = booking.estimateTicket();
    c.change(booking);
    EXPECT_EQ(booking.estimate().has_value(), c.kept);
    EXPECT_EQ(asked.current(), c.kept) << "an estimate on its way counts only for the charge it was asked for";
  }
  CourierBooking booking(test::bookingOrder());
  // 70.00 loses its decimals above, but 72.50 keeps both of them, so the paisa are dropped just
  // for whole amounts.
  booking.setEstimate(api::AppQuoteDto::fromJson(Json{{"amount", "72.50"}, {"currency", "BDT"}, {"estimated", true}}));
  EXPECT_EQ(booking.estimate(), QStringLiteral("৳72.50"));
}

TEST(CourierBooking, OneKeyPerOpening) {
  CourierBooking booking(test::bookingOrder());
  const QString key = booking.key().value();
  booking.setCod(QStringLiteral("5"));
  // Nothing has been chosen yet, so this picks the first connection. Neither this nor the new cash
  // may change the key, or a retry would count as a new write.
  booking.chooseFirstIfNone(connections());
  EXPECT_EQ(booking.key().value(), key);
  EXPECT_EQ(booking.chosen(), QStringLiteral("c-steadfast"));
  // A second booking of the same order gets a key of its own, so the key belongs to the opening
  // and not to the order.
  EXPECT_NE(CourierBooking(test::bookingOrder()).key().value(), key);
}

}  // namespace
}  // namespace ivrelt
