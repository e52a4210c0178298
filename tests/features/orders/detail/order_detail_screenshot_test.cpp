// The order detail pane over orders in each main state (new, flagged for review, with the courier,
// delivered and paid with serial numbers, cancelled), narrow and wide, while it loads and after a
// failed load, in both languages and themes, kept under the build tree for a person to look at.
// Asserted: no label runs past the pane's right edge.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include <string>
#include <utility>
#include <vector>

#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/orders/ui/order_serials_card.h"
#include "order_pane_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Returns the texts themselves, so that a failing comparison names the labels at fault. Just the
// right edge is measured; text clipped inside a label's own width does not show up here.
std::vector<std::string> cutOffLabels(const QWidget& pane) {
  std::vector<std::string> out;
  for (const QLabel* label : pane.findChildren<QLabel*>()) {
    // isVisibleTo() asks whether the label would show with the pane, so labels in hidden parts are
    // skipped. Those may have no proper place yet, and an empty label has nothing to cut.
    if (!label->isVisibleTo(&pane) || label->text().isEmpty()) continue;
    // The point at x = width lies just past the label's last pixel. In a pane 760 wide a result of
    // 760 is flush, 761 is tolerated as rounding, and 762 is reported.
    const QPoint right = label->mapTo(&pane, QPoint(label->width(), 0));
    if (right.x() > pane.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

void snapPane(QWidget& widget, const QString& name) {
  // Handling a layout event can post further ones, so a single round may leave the widget half
  // arranged. The number of turns is fixed and waits for no condition, which lets a pane that is
  // still loading be pictured too.
  for (int turn = 0; turn < 5; ++turn) test::drainEvents();
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the folder exists. A failed assertion here leaves this helper, not
  // the calling test.
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(widget.grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The last two entries are out of time order (PAID at 10:05 stands before DELIVERED at 10:00) and
// a single one has a note, so the picture shows how the pane handles both.
Json history() {
  return Json::array({Json{{"field", "STATUS"}, {"toValue", "PENDING"}, {"createdAt", "2026-12-15T08:00:00.000Z"}},
                      Json{{"field", "STATUS"},
                           {"toValue", "CONFIRMED"},
                           {"createdAt", "2026-12-15T08:20:00.000Z"},
                           {"note", "Called the customer"}},
                      Json{{"field", "PAYMENT"}, {"toValue", "PAID"}, {"createdAt", "2026-12-16T10:05:00.000Z"}},
                      Json{{"field", "STATUS"}, {"toValue", "DELIVERED"}, {"createdAt", "2026-12-16T10:00:00.000Z"}}});
}

// One order to picture, with the bodies for its two requests. The name goes into the file name, so
// it must be unique among the shots and fit for a path.
struct Shot {
  const char* name;
  Json order;
  Json serials;
};

std::vector<Shot> shots() {
  const Json visitor{
      {"ip", "103.145.10.7"}, {"city", "Dhaka"}, {"country", "BD"}, {"device", "mobile"}, {"model", "Galaxy A54"}};
  // Amount and time agree with the rest of the delivered order: 1250.00 is its grand total, and
  // 10:05 is when history() turns to PAID.
  const Json payments = Json::array({test::paymentJson(
      "p-1", "BKASH", "CAPTURED", "1250.00", {{"providerRef", "9KX2LM"}, {"paidAt", "2026-12-16T10:05:00.000Z"}})});
  // The serials follow the order's lines: with_courier still misses two for i-1, which orderJson()
  // sells in a quantity of 2, and delivered has both, one with a warranty end and one without. The
  // other shots have no serials.
  return {
      {"new",
       test::orderJson({{"phoneHistory",
                         {{"provider", "PATHAO"}, {"totalParcels", 5}, {"totalDelivered", 4}, {"totalCancelled", 1}}},
                        {"visitor", visitor},
                        {"customerNote", "Please call before coming"},
                        {"placedOn", "product_page"},
                        {"traffic", "paid"}}),
       test::noSerials()},
      {"flagged",
       test::orderJson({{"fraudClassification", "REVIEW"},
                        {"fraud", test::fraudJson()},
                        {"reviewRequired", true},
                        {"reviewReason", "Third order from this number today"},
                        {"duplicateOfNumber", "1039"},
                        {"duplicateOfId", "o-0"}}),
       test::noSerials()},
      {"with_courier",
       test::orderJson(
           {{"status", "PROCESSING"},
            {"nextStatuses", Json::array({"SHIPPED", "DELIVERED", "CANCELLED"})},
            {"shipment", test::shipmentJson("IN_TRANSIT", {{"trackingNumber", "DP150124XYZ"},
                                                           {"trackingUrl", "https://track.example.com/DP150124XYZ"},
                                                           {"codAmount", "1250.00"},
                                                           {"bookedAt", "2026-12-15T10:00:00.000Z"}})}}),
       Json{{"units", Json::array()},
            {"missing", Json::array({Json{{"orderItemId", "i-1"}, {"name", "Cotton panjabi"}, {"missing", 2}}})}}},
      {"delivered",
       test::orderJson({{"status", "DELIVERED"},
                        {"paymentStatus", "PAID"},
                        {"nextStatuses", Json::array({"RETURN_REQUESTED"})},
                        {"totalPaid", "1250.00"},
                        {"payments", payments},
                        {"internalNote", "Gift wrap done"},
                        {"history", history()},
                        {"shipment", test::shipmentJson("DELIVERED", {{"trackingNumber", "DP150124XYZ"}})}}),
       Json{{"units", Json::array({Json{{"serial", "PJ-2026-000141"},
                                        {"status", "SOLD"},
                                        {"warrantyEndsAt", "2027-12-16T10:00:00.000Z"}},
                                   Json{{"serial", "PJ-2026-000142"}, {"status", "SOLD"}}})},
            {"missing", Json::array()}}},
      {"cancelled",
       test::orderJson(
           {{"status", "CANCELLED"}, {"nextStatuses", Json::array()}, {"cancelReason", "Customer ordered twice"}}),
       test::noSerials()},
  };
}

// Two languages, two themes, five orders and two widths make 40 pictures; a failed and a loading
// pane for each language and theme add 8 more.
TEST(OrderDetailScreenshot, EveryMainStateInBothLanguagesAndThemes) {
  // Label widths depend on the font, so the fonts must be in place before a pane is laid out and
  // measured.
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is applied to the whole application, so it is set before the panes of this round
      // are built. The second argument is true for Bengali.
      applyTheme(buildTheme(brightness, QString::fromLatin1(locale) == u"bn"));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      for (const Shot& shot : shots()) {
        for (const int width : {1180, 760}) {
          // Each picture gets a rig of its own, so no loaded order or layout carries over from the
          // last one. The answers are registered before open(), so that the first request already
          // finds them.
          test::PaneRig p(locale);
          p.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(shot.order));
          p.rig.service.on("GET", test::kSerialsPath, FakeAnswer::json(shot.serials));
          p.rig.service.on("GET", test::kShipmentsPath, FakeAnswer::json(Json::array()));
          OrderDetailPane& pane = p.open(width);
          ASSERT_TRUE(spinUntil([&] { return p.loaded(); }));
          // The serials have a loading state of their own, so a loaded order is not enough for a
          // finished picture. The result is not asserted: a pane without a serials card is
          // pictured once the wait runs out.
          spinUntil([&] { return pane.serialsCard() && pane.serialsCard()->load() != SerialsLoad::loading; });
          snapPane(p.window, QStringLiteral("order_%1_%2_%3").arg(QString::fromLatin1(shot.name), tag).arg(width));
          // Comparing with an empty list, rather than checking a flag, prints the cut-off texts on
          // failure.
          EXPECT_EQ(cutOffLabels(pane), std::vector<std::string>{}) << shot.name << " " << width;
        }
      }
      test::PaneRig failing(locale);
      failing.rig.service.on("GET", test::kOrderPath, FakeAnswer::json(Json{{"message", "Service unavailable"}}, 503));
      OrderDetailPane& failed = failing.open(1180);
      // Both conditions matter: a failure that is set while a load still runs would picture a
      // state in between.
      ASSERT_TRUE(spinUntil([&] { return failed.state().failure != nullptr && !failed.state().loading; }));
      snapPane(failing.window, QStringLiteral("order_failed_") + tag);

      test::PaneRig slow(locale);
      // The answer does not come, so there is no state to wait for, and snapPane()'s fixed turns
      // alone settle the layout.
      slow.rig.service.on("GET", test::kOrderPath, FakeAnswer::hanging());
      slow.open(1180);
      snapPane(slow.window, QStringLiteral("order_loading_") + tag);
    }
  }
  // Puts the light, non-Bengali theme back, since later tests in the same process would otherwise
  // inherit the dark Bengali one.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
