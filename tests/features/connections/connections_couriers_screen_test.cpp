// The couriers page over the fake service: the groups as each member sees them (a member who may
// not change couriers never asks for the connections), the delivery charges from the store, the
// switch sending only the status, tests answered, refused and failing, and disconnecting; the
// courier dialog's one key per opening, weight, pickup points and webhook secret; with the
// screenshots in both languages and themes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include "connections_rig.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/ui/action_menu.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/connections/ui/credential_inputs.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::ConnectionsRig;
using test::FakeAnswer;
using test::kCourierRoute;
using test::spinUntil;

// Writes each card of a group as the courier's code, plus a colon and the connection's id when it
// has one, in the order the screen gives them. One comparison then checks membership, order and
// which connection drives the card: "PATHAO:cc-pathao" is a connected courier, "CARRYBEE" one
// without a connection.
QStringList courierGroup(const ShippingSettingsScreen& screen, bool live) {
  QStringList out;
  for (QWidget* w : screen.group(live)) {
    // Relies on a group holding nothing but CourierCard widgets, since the cast result is used
    // directly.
    const auto* card = qobject_cast<CourierCard*>(w);
    out << courierCode(card->card().entry) + (card->card().connection ? ":" + card->card().connection->id : "");
  }
  return out;
}

// The route of one connection. A tail brings its own slash, so courierPath("cc-pathao", "/test")
// is the path that tests Pathao.
std::string courierPath(const char* id, const char* tail = "") { return std::string(kCourierRoute) + "/" + id + tail; }

// Each scope builds its own rig with different rights, so the request counts of one member never
// mix with those of the next.
TEST(ShippingSettingsScreen, GroupsAndChargesForAnEditorAViewerAndAMemberWithoutShipments) {
  // The expected amounts go through the shared money formatter, so the test pins the figures and
  // not the way currency is written.
  const auto bdt = [](int amount) { return money(amount, u"BDT"); };
  // Caption and value pairs in the order shown on the page. The last one is a count of destination
  // rates, not an amount.
  const QStringList rates = {"Inside Dhaka=" + bdt(60), "Outside Dhaka=" + bdt(120), "Free delivery over=" + bdt(2500),
                             "Cash on delivery fee=" + bdt(20), "Rates by destination=2"};
  {
    ConnectionsRig r(test::couriersEditor());
    ShippingSettingsScreen& screen = r.openCouriers();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    // The charges are waited for on their own, because the page being in its content state does
    // not say that the store's figures have arrived.
    ASSERT_TRUE(spinUntil([&] { return screen.rates()->figures() == rates; }))
        << screen.rates()->figures().join("|").toStdString();
    // The heading counts booking connections, not cards. Pathao, an earlier RedX connection and
    // the MANUAL rider make 3, while the group checked below holds Pathao's card alone.
    EXPECT_EQ(screen.liveHeading()->text(), "Booking parcels · 3");
    EXPECT_EQ(screen.liveBody()->text(),
              "You can send a parcel with Pathao, RedX Uttara, Own rider today. We keep every parcel's status up to "
              "date.")
        << "the earlier RedX and the cardless MANUAL rider count";
    // isVisibleTo asks whether the widget would show if the given ancestor did, so these checks
    // hold even for parts that are not on screen at that moment.
    EXPECT_FALSE(screen.none()->isVisibleTo(&screen));
    EXPECT_EQ(screen.otherHeading()->text(), "Not booking parcels");
    EXPECT_EQ(courierGroup(screen, true), QStringList({"PATHAO:cc-pathao"}));
    // RedX sits here although another RedX connection is booking, because its card follows
    // cc-redx, which is not. Carrybee has no id since nothing is connected for it.
    EXPECT_EQ(courierGroup(screen, false),
              QStringList({"REDX:cc-redx", "STEADFAST:cc-steadfast", "PAPERFLY:cc-paperfly", "CARRYBEE"}));
    CourierCard* steadfast = screen.card("STEADFAST");
    EXPECT_EQ(steadfast->badges().front()->label(), "Failing");
    EXPECT_EQ(steadfast->callout()->textLine()->text(),
              "Unauthorized: the API key was revoked on the Steadfast panel.");
    // The courier's own words must stay plain text, otherwise a message containing tags would be
    // drawn as markup.
    EXPECT_EQ(steadfast->callout()->textLine()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(steadfast->toggle()->isChecked());
    CourierCard* paperfly = screen.card("PAPERFLY");
    // A status the app does not know is shown as the service sent it, while the line under it
    // reads like that of a working connection.
    EXPECT_EQ(paperfly->badges().front()->label(), "SUSPENDED");
    EXPECT_EQ(paperfly->statusLine()->text(), "Connected · tested never");
    EXPECT_TRUE(screen.card("PATHAO")->toggle()->isVisibleTo(screen.card("PATHAO")));
    EXPECT_TRUE(screen.card("PATHAO")->toggle()->isChecked());
  }
  {
    // These rights show the couriers but not their connections. The cards are built from the
    // catalogue alone, so all five fall into the second group, which is then headed "Couriers".
    ConnectionsRig r({"shipments.read", "store.read"});
    ShippingSettingsScreen& screen = r.openCouriers();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    // Asked after the page has reached its content state, so an empty list means the load finished
    // without this request.
    EXPECT_TRUE(r.requests("GET", kCourierRoute).empty()) << "the connections are never asked for";
    EXPECT_TRUE(screen.none()->isVisibleTo(&screen));
    EXPECT_EQ(screen.none()->titleLine()->text(), "No courier is connected");
    EXPECT_EQ(screen.otherHeading()->text(), "Couriers");
    EXPECT_EQ(courierGroup(screen, false), QStringList({"PATHAO", "REDX", "STEADFAST", "PAPERFLY", "CARRYBEE"}));
    CourierCard* pathao = screen.card("PATHAO");
    EXPECT_EQ(pathao->statusLine()->text(), "Nothing is connected yet.");
    // The switch and the menu both change a connection, so a member who may only read gets
    // neither.
    EXPECT_FALSE(pathao->toggle()->isVisibleTo(pathao));
    EXPECT_FALSE(pathao->menuButton()->isVisibleTo(pathao));
  }
  {
    ConnectionsRig r({"store.read"});
    ShippingSettingsScreen& screen = r.openCouriers();
    EXPECT_EQ(screen.states()->state(), PageState::empty) << "without shipments.read";
    // The charges depend on the store and not on the courier part, so they must still arrive while
    // that part is in its empty state.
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
  // The number of list requests before the click. The reload is recognised by growth, which does
  // not tie the test to how many loads opening the page takes.
  const size_t lists = r.requests("GET", kCourierRoute).size();
  redx->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", courierPath("cc-redx")).empty(); }));
  // The whole body is compared, so a label, a key or a setting slipping into the switch's request
  // would fail here.
  EXPECT_EQ(r.requests("POST", courierPath("cc-redx"))[0].body, R"({"status":"ACTIVE"})");
  ASSERT_TRUE(spinUntil([&] { return courierGroup(screen, true).contains("REDX:cc-redx"); }))
      << "switched on, it joins the booking group once the connections reload";
  EXPECT_GT(r.requests("GET", kCourierRoute).size(), lists);
  EXPECT_EQ(r.toast(), "RedX can be booked again.");
  // The second click waits for the card to finish its first change, so the two writes cannot
  // overlap. The same card pointer is used after the reload, which means the page has to update
  // its cards rather than build new ones.
  ASSERT_TRUE(spinUntil([&] { return !redx->busy(); }));
  redx->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", courierPath("cc-redx")).size() == 2; }));
  EXPECT_EQ(r.requests("POST", courierPath("cc-redx"))[1].body, R"({"status":"DISABLED"})");

  CourierCard* pathao = screen.card("PATHAO");
  QStringList items;
  // Separators have no text and are written as "-", which also pins Disconnect to its own section
  // at the end of the menu.
  for (QAction* a : pathao->menu()->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, QStringList({"Settings and keys", "Test connection", "-", "Disconnect"}));
  // Started detached because disconnect() stops at its question. Waiting for it here would never
  // end, as the answer is given on the next line.
  runDetached(pathao->disconnect());
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("DELETE", courierPath("cc-pathao")).empty(); }));
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Pathao disconnected."; }));
  // The toast alone does not show that the page has caught up, so the card leaving the booking
  // group is waited for separately.
  ASSERT_TRUE(spinUntil([&] { return !courierGroup(screen, true).contains("PATHAO:cc-pathao"); }));
  // "Disconnected" is the badge of a DISABLED connection, while a courier without one says "Not
  // connected". The card therefore still holds a connection after the DELETE.
  EXPECT_EQ(pathao->badges().front()->label(), "Disconnected");
}

// A test can end in three ways: an answer, good or bad, goes to lastResult(); a failure with the
// courier's words goes to problem(); a failure without them leaves both as they were.
TEST(ShippingSettingsScreen, TestsAnsweredRefusedAndFailingWithAndWithoutTheCouriersWords) {
  ConnectionsRig r(test::couriersEditor());
  ShippingSettingsScreen& screen = r.openCouriers();
  CourierCard* pathao = screen.card("PATHAO");
  runDetached(pathao->testConnection());
  // Both conditions matter: the result shows the answer has arrived, and the card being idle shows
  // the whole action has finished.
  ASSERT_TRUE(spinUntil([&] { return pathao->lastResult().has_value() && !pathao->busy(); }));
  EXPECT_EQ(r.toast(), "Pathao answered.");
  EXPECT_EQ(pathao->callout()->tone(), Tone::good);
  // A failing test leaves the earlier answer in place.
  r.rig.service.on("POST", courierPath("cc-pathao", "/test"), FakeAnswer::json({{"message", "Down"}}, 500));
  runDetached(pathao->testConnection());
  // lastResult() is still filled from the first run, so waiting on it would pass at once. The
  // second request followed by an idle card is what marks the end of this run.
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", courierPath("cc-pathao", "/test")).size() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return !pathao->busy(); }));
  ASSERT_TRUE(pathao->lastResult().has_value());
  EXPECT_TRUE(pathao->lastResult()->ok);
  // The 500 carries a general message but no words from the courier, so no kept failure appears.
  EXPECT_FALSE(pathao->keptCallout()->isVisibleTo(pathao));

  CourierCard* redx = screen.card("REDX");
  runDetached(redx->testConnection());
  // A refusal is still an answer. It fills lastResult() like a success does, and differs in its
  // tone and its toast.
  ASSERT_TRUE(spinUntil([&] { return redx->lastResult().has_value() && !redx->busy(); }));
  EXPECT_EQ(r.toast(), "RedX refused the details.");
  EXPECT_EQ(redx->callout()->tone(), Tone::bad);
  EXPECT_EQ(redx->callout()->textLine()->text(), "API key belongs to another merchant.");

  CourierCard* steadfast = screen.card("STEADFAST");
  runDetached(steadfast->testConnection());
  ASSERT_TRUE(spinUntil([&] { return steadfast->problem().has_value() && !steadfast->busy(); }));
  EXPECT_TRUE(steadfast->keptCallout()->isVisibleTo(steadfast));
  EXPECT_EQ(steadfast->keptCallout()->titleLine()->text(), "Steadfast said");
  // Only the end is compared: the courier's words follow the general message after a blank line.
  EXPECT_TRUE(steadfast->keptCallout()->textLine()->text().endsWith("\n\nSteadfast API answered 503 after 20 s."));
  EXPECT_TRUE(steadfast->callout()->isVisibleTo(steadfast)) << "the last failure stays under the kept failure";

  CourierCard* paperfly = screen.card("PAPERFLY");
  runDetached(paperfly->testConnection());
  // This failure leaves nothing on the card to wait for, so the test waits for the request to be
  // sent and then for the card to be idle.
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", courierPath("cc-paperfly", "/test")).empty(); }));
  ASSERT_TRUE(spinUntil([&] { return !paperfly->busy(); }));
  EXPECT_FALSE(paperfly->problem().has_value()) << "a failure without the courier's words is not kept";
  EXPECT_FALSE(paperfly->lastResult().has_value());
}

// ---- the dialog ---------------------------------------------------------------------------------

TEST(CourierDialog, ConnectSendsOneKeyAcrossAttemptsAndTheListReloadsOnEveryClose) {
  ConnectionsRig r(test::couriersEditor());
  ShippingSettingsScreen& screen = r.openCouriers();
  // The first attempt gets a 503, which leaves open whether the connection was made, and the
  // second a 201. That is the case the idempotency key exists for.
  r.rig.service.onSequence("POST", kCourierRoute,
                           {FakeAnswer::json({{"message", "Unavailable"}}, 503),
                            FakeAnswer::json(test::courierRowJson("cc-new", "CARRYBEE"), 201)});
  CourierCard* carrybee = screen.card("CARRYBEE");
  ASSERT_TRUE(carrybee->connectButton()->isVisibleTo(carrybee));
  size_t lists = r.requests("GET", kCourierRoute).size();
  carrybee->connectButton()->click();
  CourierDialog* d = nullptr;
  // The dialog is modal and opened by the click, so it is looked up as the active modal widget.
  // The condition also stores it in d for the checks that follow.
  ASSERT_TRUE(
      spinUntil([&] { return (d = qobject_cast<CourierDialog*>(QApplication::activeModalWidget())) != nullptr; }));
  // Becomes null when the dialog is deleted. The raw pointer d would then dangle, so closing is
  // detected through this one.
  QPointer<CourierDialog> alive(d);
  EXPECT_EQ(d->windowTitle(), "Connect Carrybee");
  EXPECT_FALSE(d->sandboxBox()->isVisibleTo(d)) << "no sandbox capability";
  EXPECT_FALSE(d->defaultsGroup()->isVisibleTo(d)) << "a new connection shows no booking defaults";
  EXPECT_FALSE(d->updatesGroup()->isVisibleTo(d));
  EXPECT_EQ(d->tail()->actionButton()->text(), "Connect and test");
  EXPECT_FALSE(d->tail()->actionButton()->isEnabled()) << "nothing typed yet";
  d->credentials()->lineInput("apiKey")->setText("KEY-1");
  // Connecting never looks at the weight, so even "abc" must neither hold back the request nor
  // appear in its body.
  d->weightInput()->setText("abc");
  d->tail()->actionButton()->click();
  // Waits for the write to finish as well as start, because a click during it could not count as a
  // second attempt.
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", kCourierRoute).size() == 1 && !d->writing(); }));
  EXPECT_TRUE(d->frozen()) << "an unknown outcome keeps the dialog frozen";
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  const std::vector<test::FakeRequest> sent = r.requests("POST", kCourierRoute);
  ASSERT_EQ(sent.size(), 2U);
  // Checked for presence first, since two missing headers would also compare equal on the next
  // line.
  EXPECT_TRUE(sent[0].header("idempotency-key").has_value());
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_EQ(sent[0].body, sent[1].body);
  // The label is the courier's name, which the form starts with. No sandbox and no settings are
  // sent, as Carrybee lacks the first and a new connection has no booking defaults.
  EXPECT_EQ(sent[0].body, R"({"provider":"CARRYBEE","credentials":{"apiKey":"KEY-1"},"label":"Carrybee"})");
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kCourierRoute).size() > lists; }));
  EXPECT_EQ(r.toast(), "Carrybee connected.");

  // A refusal keeps the dialog open with what was typed and the courier's words.
  r.rig.service.on("POST", kCourierRoute,
                   FakeAnswer::json({{"statusCode", 422},
                                     {"message", "The courier refused these keys."},
                                     {"details", {{"detail", "No merchant account matches this API key."}}}},
                                    422));
  // A second opening after the earlier dialog was deleted, so both d and the guarded pointer are
  // set anew.
  d = r.courierDialog("CARRYBEE");
  alive = d;
  d->credentials()->lineInput("apiKey")->setText("wrong-key");
  // A label of blanks is left out of the body, as the comparison below shows, and is not sent as
  // empty text.
  d->labelInput()->setText("  ");
  d->tail()->actionButton()->click();
  // Also ends if the dialog has gone, and asks that first, so d is never read after deletion. The
  // assertion after it then reports the closing.
  ASSERT_TRUE(spinUntil([&] { return !alive || (d->problem().has_value() && !d->writing()); }));
  ASSERT_TRUE(alive);
  EXPECT_EQ(r.requests("POST", kCourierRoute).back().body,
            R"({"provider":"CARRYBEE","credentials":{"apiKey":"wrong-key"}})");
  EXPECT_TRUE(d->problemCallout()->isVisibleTo(d));
  EXPECT_EQ(d->problemCallout()->titleLine()->text(), "Carrybee said");
  EXPECT_TRUE(d->problemCallout()->textLine()->text().endsWith("\n\nNo merchant account matches this API key."));
  EXPECT_EQ(d->credentials()->lineInput("apiKey")->text(), "wrong-key");
  EXPECT_FALSE(d->frozen()) << "a known refusal frees the dialog";
  d->reject();

  // Closed without saving, the list reloads all the same.
  lists = r.requests("GET", kCourierRoute).size();
  CourierCard* redx = screen.card("REDX");
  // configure() is run detached so that the test can go on to find the dialog it opens and press
  // Cancel.
  runDetached(redx->configure());
  ASSERT_TRUE(
      spinUntil([&] { return (d = qobject_cast<CourierDialog*>(QApplication::activeModalWidget())) != nullptr; }));
  EXPECT_EQ(d->windowTitle(), "RedX settings");
  d->tail()->cancelButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", kCourierRoute).size() > lists; }));
}

TEST(CourierDialog, EditingChecksTheWeightAndWritesTheDefaults) {
  ConnectionsRig r(test::couriersEditor());
  // Passing a connection's id opens the dialog for editing, with the stored keys, label and
  // defaults behind it.
  CourierDialog* d = r.courierDialog("PATHAO", "cc-pathao");
  QPointer<CourierDialog> alive(d);
  EXPECT_EQ(d->verifiedLine()->text(), "These keys were verified.");
  EXPECT_EQ(d->deliveryTypeHint()->text(), "48 = normal delivery, 12 = on demand.");
  EXPECT_EQ(d->weightInput()->text(), "500");
  EXPECT_EQ(d->pickupInput()->text(), "148201");
  // 0 and 50001 lie just outside the range of 1 to 50000. The others are a fraction, a word and a
  // blank, and all share one message.
  for (const char* wrong : {"0", "50001", "12.5", "abc", ""}) {
    d->weightInput()->setText(wrong);
    EXPECT_TRUE(d->weightError()->isVisibleTo(d)) << wrong;
    EXPECT_EQ(d->weightError()->text(), "A whole number of grams, 1 to 50000.");
  }
  // The last value of the loop is still in the field, so this click is made with a blank weight.
  // Draining the events gives a wrongly sent request the chance to show up.
  d->tail()->actionButton()->click();
  test::drainEvents();
  EXPECT_TRUE(r.requests("POST", courierPath("cc-pathao")).empty()) << "a wrong weight sends nothing";
  // Bangla digits count as digits: this is 750, and it goes out as the plain number 750 in the
  // body below.
  d->weightInput()->setText(QString::fromUtf8("৭৫০"));
  EXPECT_FALSE(d->weightError()->isVisibleTo(d));
  d->deliveryTypeInput()->setText("12");
  d->sandboxBox()->setChecked(true);
  EXPECT_TRUE(d->sandboxWarning()->isVisibleTo(d));
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  EXPECT_EQ(r.requests("POST", courierPath("cc-pathao"))[0].body,
            R"({"label":"Pathao","sandbox":true,)"
            R"("settings":{"defaultWeightGrams":750,"defaultPickupStoreId":"148201","defaultDeliveryType":"12"}})")
      << "the courier's name stands in the blank stored label, so it goes out";
  EXPECT_EQ(r.toast(), "Pathao updated.");
}

TEST(CourierDialog, PickupPointsAreFetchedChosenAndKeptWhenAFetchFails) {
  ConnectionsRig r(test::couriersEditor());
  CourierDialog* d = r.courierDialog("PATHAO", "cc-pathao");
  EXPECT_EQ(d->pickupButton()->text(), "Fetch pickup points");
  // The blanks around the id are ignored when it is matched with the fetched points.
  d->pickupInput()->setText(" 148377 ");
  d->pickupButton()->click();
  ASSERT_TRUE(spinUntil([&] { return d->pickups().has_value() && d->pickupButton()->isEnabled(); }));
  ASSERT_EQ(d->pickupChoices().size(), 2);
  EXPECT_EQ(d->pickupButton()->text(), "Refresh the list");
  EXPECT_FALSE(d->pickupChoices()[0]->isChecked());
  EXPECT_TRUE(d->pickupChoices()[1]->isChecked()) << "the typed id matches the second point";
  EXPECT_EQ(d->pickupChoices()[1]->text(), "Mirpur <warehouse>\n148377 · Section 10, Mirpur");
  // Choosing a point writes its id into the input, and the marked choice follows the input, so the
  // two always agree.
  d->pickupChoices()[0]->click();
  EXPECT_EQ(d->pickupInput()->text(), "148201");
  EXPECT_TRUE(d->pickupChoices()[0]->isChecked());

  const std::string path = courierPath("cc-pathao", "/pickup-stores");
  r.rig.service.on("GET", path, FakeAnswer::json({{"message", "Courier account not found"}}, 404));
  d->pickupButton()->click();
  // pickups() is filled from the first fetch and would pass at once, so the second request and the
  // button being enabled again mark the end of this one.
  ASSERT_TRUE(spinUntil([&] { return r.requests("GET", path).size() == 2 && d->pickupButton()->isEnabled(); }))
      << r.requests("GET", path).size() << d->pickupButton()->isEnabled();
  EXPECT_EQ(d->pickupChoices().size(), 2) << "a failed fetch keeps the list";
  d->reject();
}

TEST(CourierDialog, AWebhookSecretIsShownOnceAndReopeningOffersARotation) {
  ConnectionsRig r(test::couriersEditor());
  CourierDialog* d = r.courierDialog("PATHAO", "cc-pathao");
  QPointer<CourierDialog> alive(d);
  EXPECT_TRUE(d->lastUpdate()->text().startsWith("Last update received "));
  EXPECT_EQ(d->secretButton()->text(), "Set up status updates");
  EXPECT_EQ(d->tail()->cancelButton()->text(), "Cancel");
  // Detached for the same reason as disconnecting: it waits on a question that confirmQuestion()
  // answers.
  runDetached(d->issueSecret());
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return d->secretIssued(); }));
  EXPECT_TRUE(d->urlField()->isVisibleTo(d));
  EXPECT_EQ(d->urlField()->valueLine()->text(), "https://api.example.com/webhooks/couriers/cc-pathao");
  EXPECT_TRUE(d->secretField()->isVisibleTo(d));
  EXPECT_TRUE(d->secretWarning()->isVisibleTo(d));
  // With the button hidden, one opening cannot issue a second secret and make the one on display
  // out of date.
  EXPECT_FALSE(d->secretButton()->isVisibleTo(d));
  EXPECT_EQ(d->tail()->cancelButton()->text(), "Close");
  EXPECT_EQ(r.toast(), "New secret issued. Copy it now — it is not shown again.");
  d->tail()->cancelButton()->click();
  // The first dialog has to be gone before the next is opened, so that the checks below look at a
  // fresh one.
  ASSERT_TRUE(spinUntil([&] { return !alive; }));

  CourierDialog* again = r.courierDialog("PATHAO", "cc-pathao");
  EXPECT_EQ(again->secretButton()->text(), "Rotate webhook secret");
  EXPECT_FALSE(again->secretIssued()) << "the secret went with the dialog that asked for it";
  EXPECT_FALSE(again->urlField()->isVisibleTo(again));
  again->reject();
}

// Two languages in two themes make four passes of five pictures, so 20 in all. Nothing here
// compares the pictures; the assertions only make sure that each page is filled before it is
// saved.
TEST(ShippingSettingsScreenshot, LiveCouriersNoneAndReadOnly) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // Part of each file name, for example "bn_dark", so that no pass overwrites the pictures of
      // another.
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      {
        ConnectionsRig r(test::couriersEditor(), locale);
        ShippingSettingsScreen& screen = r.openCouriers();
        ASSERT_TRUE(spinUntil([&] { return !screen.rates()->figures().isEmpty(); }));
        test::drainEvents();
        test::saveScreenshot(r.window, QStringLiteral("couriers_live_") + tag);
        CourierDialog* connect = r.courierDialog(QStringLiteral("PATHAO"));
        connect->tail()->actionButton()->click();
        test::drainEvents();
        test::saveScreenshot(*connect, QStringLiteral("couriers_dialog_connect_") + tag);
        connect->reject();
        CourierDialog* edit = r.courierDialog(QStringLiteral("PATHAO"), "cc-pathao");
        // The points, the issued secret and a wrong weight are all brought up first, so one
        // picture of the dialog shows them together.
        edit->pickupButton()->click();
        ASSERT_TRUE(spinUntil([&] { return edit->pickups().has_value(); }));
        runDetached(edit->issueSecret());
        r.confirmQuestion();
        ASSERT_TRUE(spinUntil([&] { return edit->secretIssued(); }));
        edit->weightInput()->setText(QStringLiteral("0"));
        edit->resize(kCourierDialogWidth, 780);
        test::drainEvents();
        test::saveScreenshot(*edit, QStringLiteral("couriers_dialog_edit_") + tag);
        QScrollBar* bar = edit->findChild<QScrollArea*>()->verticalScrollBar();
        // The range of the scroll bar follows the layout at the new size, so this comes after the
        // events have been drained. It brings the foot of the form into view.
        bar->setValue(bar->maximum());
        test::saveScreenshot(*edit, QStringLiteral("couriers_dialog_edit_foot_") + tag);
        edit->reject();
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
  // The theme outlasts this test, so the light, non-Bangla one is put back for whatever runs next.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
