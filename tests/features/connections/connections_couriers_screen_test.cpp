// The couriers page over the fake service: the groups as each member sees them (a member who may
// not change couriers never asks for the connections), the delivery charges from the store, the
// switch sending only the status, tests answered, refused and failing, and disconnecting; with
// its screenshots in both languages and themes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>

#include "connections_rig.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/ui/action_menu.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::ConnectionsRig;
using test::FakeAnswer;
using test::kCourierRoute;
using test::spinUntil;

QStringList courierGroup(const ShippingSettingsScreen& screen, bool live) {
  QStringList out;
  for (QWidget* w : screen.group(live)) {
    const auto* card = qobject_cast<CourierCard*>(w);
    out << courierCode(card->card().entry) + (card->card().connection ? ":" + card->card().connection->id : "");
  }
  return out;
}

std::string courierPath(const char* id, const char* tail = "") { return std::string(kCourierRoute) + "/" + id + tail; }

TEST(ShippingSettingsScreen, GroupsAndChargesForAnEditorAViewerAndAMemberWithoutShipments) {
  const auto bdt = [](int amount) { return money(amount, u"BDT"); };
  const QStringList rates = {"Inside Dhaka=" + bdt(60), "Outside Dhaka=" + bdt(120), "Free delivery over=" + bdt(2500),
                             "Cash on delivery fee=" + bdt(20), "Rates by destination=2"};
  {
    ConnectionsRig r(test::couriersEditor());
    ShippingSettingsScreen& screen = r.openCouriers();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    ASSERT_TRUE(spinUntil([&] { return screen.rates()->figures() == rates; }))
        << screen.rates()->figures().join("|").toStdString();
    EXPECT_EQ(screen.liveHeading()->text(), "Booking parcels · 3");
    EXPECT_EQ(screen.liveBody()->text(),
              "You can send a parcel with Pathao, RedX Uttara, Own rider today. We keep every parcel's status up to "
              "date.")
        << "the earlier RedX and the cardless MANUAL rider count";
    EXPECT_FALSE(screen.none()->isVisibleTo(&screen));
    EXPECT_EQ(screen.otherHeading()->text(), "Not booking parcels");
    EXPECT_EQ(courierGroup(screen, true), QStringList({"PATHAO:cc-pathao"}));
    EXPECT_EQ(courierGroup(screen, false),
              QStringList({"REDX:cc-redx", "STEADFAST:cc-steadfast", "PAPERFLY:cc-paperfly", "CARRYBEE"}));
    CourierCard* steadfast = screen.card("STEADFAST");
    EXPECT_EQ(steadfast->badges().front()->label(), "Failing");
    EXPECT_EQ(steadfast->callout()->textLine()->text(),
              "Unauthorized: the API key was revoked on the Steadfast panel.");
    EXPECT_EQ(steadfast->callout()->textLine()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(steadfast->toggle()->isChecked());
    CourierCard* paperfly = screen.card("PAPERFLY");
    EXPECT_EQ(paperfly->badges().front()->label(), "SUSPENDED");
    EXPECT_EQ(paperfly->statusLine()->text(), "Connected · tested never");
    EXPECT_TRUE(screen.card("PATHAO")->toggle()->isVisibleTo(screen.card("PATHAO")));
    EXPECT_TRUE(screen.card("PATHAO")->toggle()->isChecked());
  }
  {
    ConnectionsRig r({"shipments.read", "store.read"});
    ShippingSettingsScreen& screen = r.openCouriers();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    EXPECT_TRUE(r.requests("GET", kCourierRoute).empty()) << "the connections are never asked for";
    EXPECT_TRUE(screen.none()->isVisibleTo(&screen));
    EXPECT_EQ(screen.none()->titleLine()->text(), "No courier is connected");
    EXPECT_EQ(screen.otherHeading()->text(), "Couriers");
    EXPECT_EQ(courierGroup(screen, false), QStringList({"PATHAO", "REDX", "STEADFAST", "PAPERFLY", "CARRYBEE"}));
    CourierCard* pathao = screen.card("PATHAO");
    EXPECT_EQ(pathao->statusLine()->text(), "Nothing is connected yet.");
    EXPECT_FALSE(pathao->toggle()->isVisibleTo(pathao));
    EXPECT_FALSE(pathao->menuButton()->isVisibleTo(pathao));
  }
  {
    ConnectionsRig r({"store.read"});
    ShippingSettingsScreen& screen = r.openCouriers();
    EXPECT_EQ(screen.states()->state(), PageState::empty) << "without shipments.read";
    ASSERT_TRUE(spinUntil([&] { return screen.rates()->figures() == rates; }))
        << "the charges show whatever the rights";
    EXPECT_TRUE(r.requests("GET", kCourierRoute).empty());
  }
}

TEST(ShippingSettingsScreen, SwitchSendsOnlyTheStatusAndDisconnectAsksFirst) {
  ConnectionsRig r(test::couriersEditor());
  ShippingSettingsScreen& screen = r.openCouriers();
  CourierCard* redx = screen.card("REDX");
  ASSERT_NE(redx, nullptr);
  const size_t lists = r.requests("GET", kCourierRoute).size();
  redx->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", courierPath("cc-redx")).empty(); }));
  EXPECT_EQ(r.requests("POST", courierPath("cc-redx"))[0].body, R"({"status":"ACTIVE"})");
  ASSERT_TRUE(spinUntil([&] { return courierGroup(screen, true).contains("REDX:cc-redx"); }))
      << "switched on, it joins the booking group once the connections reload";
  EXPECT_GT(r.requests("GET", kCourierRoute).size(), lists);
  EXPECT_EQ(r.toast(), "RedX can be booked again.");
  ASSERT_TRUE(spinUntil([&] { return !redx->busy(); }));
  redx->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", courierPath("cc-redx")).size() == 2; }));
  EXPECT_EQ(r.requests("POST", courierPath("cc-redx"))[1].body, R"({"status":"DISABLED"})");

  CourierCard* pathao = screen.card("PATHAO");
  QStringList items;
  for (QAction* a : pathao->menu()->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, QStringList({"Test connection", "-", "Disconnect"}));
  runDetached(pathao->disconnect());
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("DELETE", courierPath("cc-pathao")).empty(); }));
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Pathao disconnected."; }));
  ASSERT_TRUE(spinUntil([&] { return !courierGroup(screen, true).contains("PATHAO:cc-pathao"); }));
  EXPECT_EQ(pathao->badges().front()->label(), "Disconnected");
}

TEST(ShippingSettingsScreen, TestsAnsweredRefusedAndFailingWithAndWithoutTheCouriersWords) {
  ConnectionsRig r(test::couriersEditor());
  ShippingSettingsScreen& screen = r.openCouriers();
  CourierCard* pathao = screen.card("PATHAO");
  runDetached(pathao->testConnection());
  ASSERT_TRUE(spinUntil([&] { return pathao->lastResult().has_value() && !pathao->busy(); }));
  EXPECT_EQ(r.toast(), "Pathao answered.");
  EXPECT_EQ(pathao->callout()->tone(), Tone::good);
  // A failing test leaves the earlier answer in place.
  r.rig.service.on("POST", courierPath("cc-pathao", "/test"), FakeAnswer::json({{"message", "Down"}}, 500));
  runDetached(pathao->testConnection());
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", courierPath("cc-pathao", "/test")).size() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return !pathao->busy(); }));
  ASSERT_TRUE(pathao->lastResult().has_value());
  EXPECT_TRUE(pathao->lastResult()->ok);
  EXPECT_FALSE(pathao->keptCallout()->isVisibleTo(pathao));

  CourierCard* redx = screen.card("REDX");
  runDetached(redx->testConnection());
  ASSERT_TRUE(spinUntil([&] { return redx->lastResult().has_value() && !redx->busy(); }));
  EXPECT_EQ(r.toast(), "RedX refused the details.");
  EXPECT_EQ(redx->callout()->tone(), Tone::bad);
  EXPECT_EQ(redx->callout()->textLine()->text(), "API key belongs to another merchant.");

  CourierCard* steadfast = screen.card("STEADFAST");
  runDetached(steadfast->testConnection());
  ASSERT_TRUE(spinUntil([&] { return steadfast->problem().has_value() && !steadfast->busy(); }));
  EXPECT_TRUE(steadfast->keptCallout()->isVisibleTo(steadfast));
  EXPECT_EQ(steadfast->keptCallout()->titleLine()->text(), "Steadfast said");
  EXPECT_TRUE(steadfast->keptCallout()->textLine()->text().endsWith("\n\nSteadfast API answered 503 after 20 s."));
  EXPECT_TRUE(steadfast->callout()->isVisibleTo(steadfast)) << "the last failure stays under the kept failure";

  CourierCard* paperfly = screen.card("PAPERFLY");
  runDetached(paperfly->testConnection());
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", courierPath("cc-paperfly", "/test")).empty(); }));
  ASSERT_TRUE(spinUntil([&] { return !paperfly->busy(); }));
  EXPECT_FALSE(paperfly->problem().has_value()) << "a failure without the courier's words is not kept";
  EXPECT_FALSE(paperfly->lastResult().has_value());
}

TEST(ShippingSettingsScreenshot, LiveCouriersNoneAndReadOnly) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      {
        ConnectionsRig r(test::couriersEditor(), locale);
        ShippingSettingsScreen& screen = r.openCouriers();
        ASSERT_TRUE(spinUntil([&] { return !screen.rates()->figures().isEmpty(); }));
        test::drainEvents();
        test::saveScreenshot(r.window, QStringLiteral("couriers_live_") + tag);
      }
      {
        ConnectionsRig r({"shipments.read", "store.read"}, locale);
        ShippingSettingsScreen& screen = r.openCouriers();
        ASSERT_TRUE(spinUntil([&] { return !screen.rates()->figures().isEmpty(); }));
        test::drainEvents();
        test::saveScreenshot(r.window, QStringLiteral("couriers_none_readonly_") + tag);
      }
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
