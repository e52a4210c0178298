// The payment methods page and the gateway dialog over the fake service: the shelves as each
// member sees them, the card's switch, moves, tests and disconnect sending only what they
// change, and the dialog's create and update bodies, its one key per opening and its refusal.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include "connections_fixtures.h"
#include "connections_rig.h"
#include "core/async/async.h"
#include "core/ui/action_menu.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "features/connections/ui/credential_inputs.h"

namespace ivrelt {
namespace {

using test::ConnectionsRig;
using test::FakeAnswer;
using test::FakeRequest;
using test::kConnectionsRoute;
using test::spinUntil;

QStringList connectionsShelfNames(const PaymentSettingsScreen& screen, bool live) {
  QStringList out;
  for (QWidget* w : screen.shelf(live)) {
    if (auto* card = qobject_cast<GatewayCard*>(w))
      out << card->card().entry.provider.toString();
    else
      out << "COD";
  }
  return out;
}

std::string connectionPath(const char* id, const char* tail = "") {
  return std::string(kConnectionsRoute) + "/" + id + tail;
}

TEST(PaymentSettingsScreen, ShelvesForAnEditorAndForAMemberWhoMayOnlyLook) {
  {
    ConnectionsRig r;
    PaymentSettingsScreen& screen = r.open();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    EXPECT_EQ(screen.liveHeading()->text(), "Shown at checkout · 2");
    EXPECT_EQ(screen.liveBody()->text(), "A shopper sees Cash on delivery, bKash, in that order.");
    EXPECT_FALSE(screen.nobody()->isVisibleTo(&screen));
    EXPECT_EQ(connectionsShelfNames(screen, true), QStringList({"COD", "BKASH"}));
    EXPECT_EQ(connectionsShelfNames(screen, false),
              QStringList({"NAGAD", "SSLCOMMERZ", "ROCKET", "STRIPE", "AAMARPAY", "UPAY", "BANK_TRANSFER"}));
    EXPECT_TRUE(screen.codCard()->toggle()->isVisibleTo(screen.codCard()));
    GatewayCard* ssl = screen.card("SSLCOMMERZ");
    EXPECT_EQ(ssl->callout()->textLine()->text(), "Store password rejected on the last payment check (2 hours ago).");
    EXPECT_EQ(ssl->callout()->textLine()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(screen.card("ROCKET")->connectButton()->isVisibleTo(screen.card("ROCKET")));
  }
  {
    ConnectionsRig r({"payments.read", "store.read"});
    PaymentSettingsScreen& screen = r.open();
    ASSERT_EQ(screen.states()->state(), PageState::content);
    EXPECT_TRUE(r.requests("GET", kConnectionsRoute).empty()) << "the connections are never asked for";
    EXPECT_EQ(connectionsShelfNames(screen, true), QStringList({"COD"}));
    EXPECT_EQ(connectionsShelfNames(screen, false).size(), 8);
    GatewayCard* bkash = screen.card("BKASH");
    EXPECT_FALSE(bkash->card().connection.has_value());
    EXPECT_FALSE(bkash->connectButton()->isVisibleTo(bkash));
    EXPECT_FALSE(bkash->toggle()->isVisibleTo(bkash));
    EXPECT_FALSE(screen.codCard()->toggle()->isVisibleTo(screen.codCard())) << "no store.update";
  }
  {
    ConnectionsRig r({"store.read"});
    PaymentSettingsScreen& screen = r.open();
    EXPECT_EQ(screen.states()->state(), PageState::empty) << "without payments.read";
  }
}

TEST(PaymentSettingsScreen, SwitchAndMovesSendOnlyWhatTheyChange) {
  ConnectionsRig r;
  PaymentSettingsScreen& screen = r.open();
  GatewayCard* nagad = screen.card("NAGAD");
  ASSERT_NE(nagad, nullptr);
  nagad->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", connectionPath("pc-nagad")).empty(); }));
  EXPECT_EQ(r.requests("POST", connectionPath("pc-nagad"))[0].body, R"({"enabled":true})");
  ASSERT_TRUE(spinUntil([&] { return connectionsShelfNames(screen, true).contains("NAGAD"); }))
      << "switched on, it moves to the first shelf once the connections reload";
  EXPECT_EQ(r.toast(), "Nagad is shown at checkout.");

  GatewayCard* bkash = screen.card("BKASH");
  ASSERT_TRUE(spinUntil([&] { return !bkash->busy(); }));
  QStringList items;
  for (QAction* a : bkash->menu()->actions())
    if (!a->isSeparator()) items << a->text() + (a->isEnabled() ? "" : " (off)");
  EXPECT_EQ(items, QStringList({"Settings and keys", "Test connection", "Show earlier at checkout (off)",
                                "Show later at checkout", "Disconnect"}));
  for (QAction* a : bkash->menu()->actions())
    if (a->text() == "Show later at checkout") a->trigger();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", connectionPath("pc-bkash")).empty(); }));
  EXPECT_EQ(r.requests("POST", connectionPath("pc-bkash"))[0].body, R"({"position":1})");
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "bKash moved later at checkout."; }));

  screen.codCard()->toggle()->click();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("POST", "/api/v1/app/store/settings").empty(); }));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/settings")[0].body, R"({"codEnabled":false})");
  ASSERT_TRUE(spinUntil([&] { return connectionsShelfNames(screen, false).startsWith("COD"); }))
      << "switched off, cash on delivery leads the second shelf once the store reloads";
  EXPECT_EQ(r.toast(), "Cash on delivery is hidden from checkout.");
}

TEST(PaymentSettingsScreen, TestsAnsweredRefusedAndFailingWithAndWithoutTheGatewaysWords) {
  ConnectionsRig r;
  PaymentSettingsScreen& screen = r.open();
  GatewayCard* bkash = screen.card("BKASH");
  runDetached(bkash->testConnection());
  ASSERT_TRUE(spinUntil([&] { return bkash->lastResult().has_value() && !bkash->busy(); }));
  EXPECT_EQ(r.toast(), "bKash answered.");
  EXPECT_EQ(bkash->callout()->tone(), Tone::good);
  EXPECT_EQ(bkash->callout()->textLine()->text(), "Token granted for merchant 01770-618575.");

  GatewayCard* nagad = screen.card("NAGAD");
  runDetached(nagad->testConnection());
  ASSERT_TRUE(spinUntil([&] { return nagad->lastResult().has_value() && !nagad->busy(); }));
  EXPECT_EQ(r.toast(), "Nagad refused the details.");
  EXPECT_EQ(nagad->callout()->tone(), Tone::bad);
  EXPECT_EQ(nagad->callout()->textLine()->text(), "Merchant ID is not active for online payments.");

  // The demo's answer carries the gateway's words; the next one is a bare failure.
  GatewayCard* ssl = screen.card("SSLCOMMERZ");
  runDetached(ssl->testConnection());
  ASSERT_TRUE(spinUntil([&] { return ssl->problem().has_value() && !ssl->busy(); }));
  EXPECT_TRUE(ssl->keptCallout()->isVisibleTo(ssl));
  EXPECT_TRUE(ssl->keptCallout()->textLine()->text().endsWith("\n\nStore credential validation timed out after 30 s."));
  EXPECT_EQ(ssl->keptCallout()->titleLine()->text(), "SSLCommerz said");
  r.rig.service.on("POST", connectionPath("pc-ssl", "/test"), FakeAnswer::json({{"message", "Down"}}, 500));
  runDetached(ssl->testConnection());
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", connectionPath("pc-ssl", "/test")).size() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return !ssl->busy(); }));
  EXPECT_FALSE(ssl->problem().has_value()) << "a failure without the gateway's words is not kept";
  EXPECT_FALSE(ssl->keptCallout()->isVisibleTo(ssl));
}

TEST(PaymentSettingsScreen, DisconnectAsksFirstAndKeepsTheCardListed) {
  ConnectionsRig r;
  PaymentSettingsScreen& screen = r.open();
  GatewayCard* bkash = screen.card("BKASH");
  runDetached(bkash->disconnect());
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return !r.requests("DELETE", connectionPath("pc-bkash")).empty(); }));
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "bKash disconnected."; }));
  ASSERT_TRUE(spinUntil([&] { return bkash->card().connection && !bkash->card().connection->enabled; }));
  EXPECT_EQ(bkash->badges().front()->label(), "Disconnected");
  EXPECT_FALSE(connectionsShelfNames(screen, true).contains("BKASH"));
}

// ---- the dialog ---------------------------------------------------------------------------------

void typeCredential(GatewayDialog* d, const QString& key, const QString& text) {
  if (QLineEdit* line = d->credentials()->lineInput(key))
    line->setText(text);
  else
    d->credentials()->areaInput(key)->setPlainText(text);
}

TEST(GatewayDialog, ConnectSendsOneKeyAcrossAttemptsAndHoldsBackUntilAKeyIsTyped) {
  ConnectionsRig r;
  Json created = test::connectionsRowJson("pc-new", "NAGAD");
  created["enabled"] = false;
  r.rig.service.onSequence("POST", kConnectionsRoute,
                           {FakeAnswer::json({{"message", "Unavailable"}}, 503), FakeAnswer::json(created, 201)});
  GatewayDialog* d = r.dialog("NAGAD");
  QPointer<GatewayDialog> alive(d);
  CredentialValues afterClose;
  QObject::connect(d, &QDialog::finished, [&] { afterClose = d->credentials()->values(); });
  EXPECT_EQ(d->windowTitle(), "Connect Nagad");
  EXPECT_FALSE(d->tail()->actionButton()->isEnabled()) << "nothing typed yet";
  SecretTextArea* key = d->credentials()->areaInput("merchantPrivateKey");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->obscured()) << "a private key is hidden like the other secrets";
  ASSERT_NE(d->credentials()->revealButton("merchantPrivateKey"), nullptr);
  d->credentials()->revealButton("merchantPrivateKey")->click();
  EXPECT_FALSE(key->obscured());

  typeCredential(d, "merchantId", " 6830 ");
  EXPECT_TRUE(d->tail()->actionButton()->isEnabled());
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return d->tried(); }));
  EXPECT_EQ(d->credentials()->errorLine("merchantPrivateKey")->text(), "Required");
  EXPECT_TRUE(r.requests("POST", kConnectionsRoute).empty()) << "a required key is blank";

  typeCredential(d, "merchantPrivateKey", "-----BEGIN PRIVATE KEY-----\nMIIE \n-----END PRIVATE KEY-----\n");
  typeCredential(d, "nagadPublicKey", "PUB");
  d->minInput()->setText("100");
  d->sandboxBox()->setChecked(true);
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", kConnectionsRoute).size() == 1 && !d->writing(); }));
  EXPECT_TRUE(d->frozen());
  EXPECT_TRUE(d->displayNameInput()->isReadOnly()) << "an unknown outcome freezes the inputs";
  d->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  const std::vector<FakeRequest> sent = r.requests("POST", kConnectionsRoute);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
  EXPECT_TRUE(sent[0].header("idempotency-key").has_value());
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(
      sent[0].body,
      R"({"provider":"NAGAD","credentials":{"merchantId":"6830","merchantPrivateKey":"-----BEGIN PRIVATE KEY-----\nMIIE \n-----END PRIVATE KEY-----\n","nagadPublicKey":"PUB"},)"
      R"("sandbox":true,"enabled":false,"displayName":"Nagad","settings":{"minAmount":100}})");
  EXPECT_EQ(r.toast(), "Nagad connected.");
  EXPECT_EQ(afterClose.at("merchantId"), "") << "typed keys go with the dialog";
  EXPECT_EQ(afterClose.at("merchantPrivateKey"), "");
}

TEST(GatewayDialog, AGatewayWithoutKeysConnectsAtOnceAndBankTransferTakesItsDetails) {
  ConnectionsRig r;
  GatewayDialog* rocket = r.dialog("ROCKET");
  EXPECT_EQ(rocket->intro()->text(), "How Rocket appears at checkout.");
  EXPECT_FALSE(rocket->keysGroup()->isVisibleTo(rocket));
  EXPECT_FALSE(rocket->emiBox()->isVisibleTo(rocket));
  EXPECT_TRUE(rocket->tail()->actionButton()->isEnabled());
  rocket->reject();

  GatewayDialog* bank = r.dialog("BANK_TRANSFER");
  QPointer<GatewayDialog> alive(bank);
  ASSERT_TRUE(bank->instructionsInput()->isVisibleTo(bank));
  bank->instructionsInput()->setPlainText(" City Bank 0123 \n");
  bank->displayNameInput()->setText("  ");
  bank->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive; }));
  const std::vector<FakeRequest> sent = r.requests("POST", kConnectionsRoute);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].body, R"({"provider":"BANK_TRANSFER","credentials":{},"sandbox":false,"enabled":false,)"
                          R"("settings":{"instructions":"City Bank 0123"}})")
      << "a blank display name is left out";
}

TEST(GatewayDialog, EditingSendsOnlyWhatChangedAndARefusalKeepsEveryInput) {
  ConnectionsRig r;
  r.start();
  const std::vector<api::PaymentConnectionDto> stored =
      test::run(r.rig.container->read(apiProvider)->appPaymentsListConnections());
  ASSERT_EQ(stored.size(), 3U);
  const api::PaymentConnectionDto bkash = stored[0];
  {
    GatewayDialog* d = r.dialog("BKASH", bkash);
    QPointer<GatewayDialog> alive(d);
    EXPECT_EQ(d->windowTitle(), "bKash settings");
    EXPECT_EQ(d->credentials()->captionLine("appKey")->text(), "App key") << "no star when editing";
    EXPECT_EQ(d->credentials()->lineInput("appSecret")->placeholderText(), "Unchanged");
    EXPECT_EQ(d->ipnField()->valueLine()->text(), "https://api.example.com/webhooks/bkash/s-1");
    EXPECT_FALSE(d->sandboxWarning()->isVisibleTo(d));
    d->tail()->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !alive; }));
    const std::vector<FakeRequest> sent = r.requests("POST", connectionPath("pc-bkash"));
    ASSERT_EQ(sent.size(), 1U);
    // An empty stored display name is sent once as the gateway's label.
    EXPECT_EQ(sent[0].body, R"({"displayName":"bKash"})");
  }
  r.rig.service.clearRequests();
  {
    api::PaymentConnectionDto named = bkash;
    named.displayName = "bKash";
    GatewayDialog* d = r.dialog("BKASH", named);
    QPointer<GatewayDialog> alive(d);
    d->tail()->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !alive; }));
    EXPECT_EQ(r.requests("POST", connectionPath("pc-bkash"))[0].body, "{}");
  }
  r.rig.service.clearRequests();
  {
    GatewayDialog* d = r.dialog("BKASH", bkash);
    d->sandboxBox()->setChecked(true);
    EXPECT_TRUE(d->sandboxWarning()->isVisibleTo(d));
    typeCredential(d, "appSecret", " wrong secret ");
    d->maxInput()->setText("5");
    d->minInput()->setText("50");
    EXPECT_EQ(d->maxError()->text(), "The maximum is below the minimum.");
    d->tail()->actionButton()->click();
    test::drainEvents();
    EXPECT_TRUE(r.requests("POST", connectionPath("pc-bkash")).empty());
    d->maxInput()->setText("");
    d->tail()->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d->problem().has_value(); }));
    const std::vector<FakeRequest> sent = r.requests("POST", connectionPath("pc-bkash"));
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(
        sent[0].body,
        R"({"displayName":"bKash","sandbox":true,"credentials":{"appSecret":" wrong secret "},"settings":{"minAmount":50}})");
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->frozen()) << "a refusal frees the form";
    EXPECT_EQ(d->problemCallout()->titleLine()->text(), "bKash said");
    EXPECT_EQ(d->problemCallout()->textLine()->text(),
              "The gateway refused these keys.\n\nInvalid app secret for this merchant account.");
    EXPECT_TRUE(d->tail()->problemText().isEmpty()) << "shown once, in the callout";
    EXPECT_EQ(d->credentials()->lineInput("appSecret")->text(), " wrong secret ");
    EXPECT_EQ(d->minInput()->text(), "50");
    EXPECT_TRUE(d->sandboxBox()->isChecked());
  }
}

}  // namespace
}  // namespace ivrelt
