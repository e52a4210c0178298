// The connections' rules by table: the credential form read from a schema, what it requires and
// sends; the payment shelves and their order; a gateway card's line, chips, callouts and menu;
// and the gateway dialog's settings and bodies.
#include <gtest/gtest.h>

#include "connections_fixtures.h"
#include "core/access/shop_access.h"
#include "core/settings/settings_values.h"
#include "features/connections/model/credential_form.h"
#include "features/connections/model/gateway_form.h"
#include "features/connections/model/payment_shelves.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

using test::connectionsConnection;
using test::connectionsEntry;
using test::connectionsSchemaField;

// The reader has to survive any JSON shape. A schema that is not an array gives no fields, even
// when it is text that spells an array, and a bad row is dropped without losing the rest. The
// number 7 becomes the key "7", and a null or absent label falls back to the key, while an empty
// label stays empty. Flags are strict: the text "true" and the number 1 both leave a flag off, and
// a help that is not text is ignored.
TEST(CredentialFieldsFrom, ReadsRowsLikeTheServiceSendsThem) {
  struct Case {
    const char* name;
    Json schema;
    std::vector<CredentialField> want;
  };
  const Case cases[] = {
      {"null", Json(), {}},
      {"an object", Json{{"key", "a"}}, {}},
      {"text", Json("[{\"key\":\"a\"}]"), {}},
      {"missing, null and empty keys; a non-object",
       Json::array({Json{{"label", "x"}}, Json{{"key", nullptr}}, Json{{"key", ""}}, Json(5), Json("key")}),
       {}},
      {"7 as key, a null label, text and number flags, a numeric help",
       Json::array({Json{{"key", 7}, {"label", nullptr}, {"secret", "true"}, {"required", 1}, {"help", 12}}}),
       {{.key = "7", .label = "7"}}},
      {"absent label, numeric label, empty label",
       Json::array({Json{{"key", "a"}}, Json{{"key", "b"}, {"label", 3}}, Json{{"key", "c"}, {"label", ""}}}),
       {{.key = "a", .label = "a"}, {.key = "b", .label = "3"}, {.key = "c", .label = ""}}},
      {"only boolean true sets a flag; text help",
       Json::array({Json{{"key", "pem"},
                         {"label", "Private key"},
                         {"secret", true},
                         {"required", true},
                         {"multiline", true},
                         {"help", "From the dashboard"}}}),
       {{.key = "pem",
         .label = "Private key",
         .secret = true,
         .required = true,
         .multiline = true,
         .help = QString("From the dashboard")}}},
      {"a repeated key: the first row wins",
       Json::array({Json{{"key", "id"}, {"label", "First"}}, Json{{"key", "id"}, {"label", "Second"}}}),
       {{.key = "id", .label = "First"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(credentialFieldsFrom(c.schema), c.want);
  }
}

TEST(CredentialForm, MissingAndPayloadKeepSecretsAsTyped) {
  // One field for each mix of secret and required, plus a multiline one, so a case can show which
  // property drives a result. Both missing keys and payload entries are expected in this order.
  const std::vector<CredentialField> fields = {
      {.key = "appKey", .label = "App key", .secret = false, .required = true},
      {.key = "secret", .label = "Secret", .secret = true, .required = true},
      {.key = "pem", .label = "Key", .secret = true, .required = false, .multiline = true},
      {.key = "note", .label = "Note", .secret = false, .required = false},
  };
  struct Case {
    const char* name;
    CredentialValues values;
    bool editing;
    QStringList missing;
    // Pairs in a vector rather than a map, because the comparison with entries() then checks the
    // order of the keys as well as their values.
    std::vector<std::pair<QString, QString>> payload;
  };
  // Blankness is judged on trimmed text for secrets too, so " \n " counts as missing. Once a
  // secret has other characters it goes out exactly as typed: " s3 cret " keeps its outer spaces
  // and the PEM text its last line break, while "  key-1 " in a plain field is cut to "key-1".
  const Case cases[] = {
      {"creating with nothing typed", {}, false, {"appKey", "secret"}, {}},
      {"editing never requires", {}, true, {}, {}},
      {"spaces only count as blank and are not sent",
       {{"appKey", "   "}, {"secret", " \n "}},
       false,
       {"appKey", "secret"},
       {}},
      {"a secret with spaces kept, a non-secret trimmed",
       {{"appKey", "  key-1 "}, {"secret", " s3 cret "}, {"pem", "-----BEGIN\nabc\n-----END\n"}},
       false,
       {},
       {{"appKey", "key-1"}, {"secret", " s3 cret "}, {"pem", "-----BEGIN\nabc\n-----END\n"}}},
      {"editing sends only what was typed", {{"note", " hello "}}, true, {}, {{"note", "hello"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList missing;
    for (const CredentialField& f : missingCredentials(fields, c.values, c.editing)) missing << f.key;
    EXPECT_EQ(missing, c.missing);
    const api::JsonMap<QString> payload = credentialPayload(fields, c.values);
    EXPECT_EQ(payload.entries(), c.payload);
    // The expected value is derived, not tabled: the form is held back when a connection is being
    // created and nothing would be sent. An edit with an empty payload goes through, since blank
    // credentials there mean no change.
    EXPECT_EQ(credentialsHoldBack(fields, c.values, c.editing), !c.editing && c.payload.empty());
  }
  // With no fields the payload is empty too, so the formula used in the loop would give true here.
  // The empty schema is an exception and needs its own check.
  EXPECT_FALSE(credentialsHoldBack({}, {}, false)) << "a gateway without a schema is never held back";
}

// The star needs a required field and a form that is creating. The error needs both of those, a
// save attempt and blank text. Members left out of an expected view keep their defaults and are
// still compared, so a stray hint or error fails the case.
TEST(CredentialForm, RowsShowCaptionHintErrorAndObscuring) {
  const PosStrings s(QStringLiteral("en"));
  const CredentialField secret{.key = "s", .label = "Secret", .secret = true, .required = true};
  const CredentialField pem{.key = "pem", .label = "Key", .secret = true, .required = true, .multiline = true};
  const CredentialField plain{.key = "id", .label = "Id", .required = false, .help = QString("Where to find it")};
  struct Case {
    const char* name;
    CredentialField field;
    QString text;
    // These three sit side by side in the table as bare booleans, in the same order as the last
    // arguments of credentialRowView; swapping two would still compile.
    bool editing, showErrors, revealed;
    CredentialRowView want;
  };
  // In the revealed case showErrors is true but the text is "x", so no error is due. The PEM case
  // has showErrors false, so its blank required field shows a star and no error. The plain case
  // has showErrors true and blank text, yet stays without an error because it is not required.
  const Case cases[] = {
      {"a new required secret after a save attempt",
       secret,
       "",
       false,
       true,
       false,
       {.caption = "Secret *", .hint = "", .error = QString("Required"), .obscured = true, .toggle = true}},
      {"editing: no star, no error, the hint Unchanged",
       secret,
       "",
       true,
       true,
       false,
       {.caption = "Secret", .hint = "Unchanged", .obscured = true, .toggle = true}},
      {"revealed",
       secret,
       "x",
       false,
       true,
       true,
       {.caption = "Secret *", .obscured = false, .toggle = true, .revealed = true}},
      {"a private key: the PEM hint, hidden with its own toggle",
       pem,
       "",
       false,
       false,
       false,
       {.caption = "Key *", .hint = kPemKeyOpening, .obscured = true, .toggle = true}},
      {"a plain field with help",
       plain,
       "",
       false,
       true,
       false,
       {.caption = "Id", .help = QString("Where to find it")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(credentialRowView(s, c.field, c.text, c.editing, c.showErrors, c.revealed), c.want);
  }
}

// ---- shelves -----------------------------------------------------------------------------------

QStringList shelfCodes(const PaymentShelf& shelf) {
  // Flattens a shelf to text so that its order can be compared in one go: COD first if present,
  // then "BKASH" for an unconnected card or "BKASH:c-b" for a connected one. The id tells which
  // connection the card was given.
  QStringList out;
  if (shelf.cod) out << "COD";
  for (const GatewayCardModel& card : shelf.cards)
    out << card.entry.provider.toString() + (card.connection ? ":" + card.connection->id : QString());
  return out;
}

TEST(PaymentShelves, OrderNamesAndCashOnDelivery) {
  const PosStrings s(QStringLiteral("en"));
  const std::vector<api::GatewayCatalogueEntryDto> catalogue = {connectionsEntry("COD", "Cash"),
                                                                connectionsEntry("BKASH", "bKash"),
                                                                connectionsEntry("NAGAD", "Nagad"),
                                                                connectionsEntry("MANUAL", "Manual"),
                                                                connectionsEntry("SSLCOMMERZ", "SSLCommerz"),
                                                                connectionsEntry("STRIPE", "Card"),
                                                                connectionsEntry("ROCKET", "Rocket")};
  // Cash on delivery does not come from its catalogue entry: the entry is dropped here, and the
  // shelf's COD row follows the separate cash flag passed to paymentShelves. That is why the cases
  // still expect COD on one shelf or the other.
  const std::vector<api::GatewayCatalogueEntryDto> gateways = gatewayEntriesOf(catalogue);
  ASSERT_EQ(gateways.size(), 5U) << "COD and MANUAL get no gateway card";
  struct Case {
    const char* name;
    std::vector<api::PaymentConnectionDto> connections;
    bool cod;
    // The names and the live cards are separate results and may differ in order and length. Names
    // follow the live connections, with cash on delivery first when it is on; cards exist only for
    // gateways in the filtered catalogue.
    QStringList names, live, other;
    // Counts the connections passed in, whatever their state and whether or not they get a card,
    // so two connections of one provider give 2.
    int count;
  };
  // Position sorts first and ties are broken differently. With SSLCOMMERZ at 0 and NAGAD and BKASH
  // both at 1, the names keep the input order, Nagad then bKash Pay, but the cards follow the
  // catalogue, BKASH then NAGAD. A name is the display name if set, else the catalogue label, else
  // the connection's own label, which is why UPAY reads "UPAY label". In the last case c-1 is live
  // and supplies the name, while the card shows the switched-off c-2 and so sits on the second
  // shelf.
  const Case cases[] = {
      {"nothing connected, cash off",
       {},
       false,
       {},
       {},
       {"COD", "BKASH", "NAGAD", "SSLCOMMERZ", "STRIPE", "ROCKET"},
       0},
      {"nothing connected, cash on",
       {},
       true,
       {"Cash on delivery"},
       {"COD"},
       {"BKASH", "NAGAD", "SSLCOMMERZ", "STRIPE", "ROCKET"},
       0},
      {"ties in position keep the list's order in the names and the catalogue's in the cards",
       {connectionsConnection("c-n", "NAGAD", 1),
        connectionsConnection("c-b", "BKASH", 1, {{"displayName", "bKash Pay"}}),
        connectionsConnection("c-s", "SSLCOMMERZ", 0)},
       false,
       {"SSLCommerz", "Nagad", "bKash Pay"},
       {"SSLCOMMERZ:c-s", "BKASH:c-b", "NAGAD:c-n"},
       {"COD", "STRIPE", "ROCKET"},
       3},
      {"switched off, failing and disconnected sit on the second shelf before the unconnected",
       {connectionsConnection("c-b", "BKASH", 5, {{"enabled", false}}),
        connectionsConnection("c-n", "NAGAD", 2, {{"status", "ERROR"}}),
        connectionsConnection("c-r", "ROCKET", 9, {{"status", "DISABLED"}})},
       true,
       {"Cash on delivery"},
       {"COD"},
       {"NAGAD:c-n", "BKASH:c-b", "ROCKET:c-r", "SSLCOMMERZ", "STRIPE"},
       3},
      {"MANUAL and unknown providers are counted and named but get no card",
       {connectionsConnection("c-m", "MANUAL", 0, {{"displayName", "Pay at the shop"}}),
        connectionsConnection("c-x", "SEND_MONEY", 1), connectionsConnection("c-u", "UPAY", 2)},
       false,
       {"Pay at the shop", "SEND_MONEY label", "UPAY label"},
       {},
       {"COD", "BKASH", "NAGAD", "SSLCOMMERZ", "STRIPE", "ROCKET"},
       3},
      {"the later connection of a provider wins its card",
       {connectionsConnection("c-1", "BKASH", 0), connectionsConnection("c-2", "BKASH", 3, {{"enabled", false}})},
       false,
       {"bKash"},
       {},
       {"COD", "BKASH:c-2", "NAGAD", "SSLCOMMERZ", "STRIPE", "ROCKET"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the filtered gateways, not the raw catalogue, so the COD and MANUAL entries have
    // already gone when the shelves are built.
    const PaymentShelves shelves = paymentShelves(s, gateways, c.connections, c.cod);
    EXPECT_EQ(shelves.shownNames, c.names);
    EXPECT_EQ(shelfCodes(shelves.live), c.live);
    EXPECT_EQ(shelfCodes(shelves.other), c.other);
    EXPECT_EQ(shelves.connectionCount, c.count);
  }
}

TEST(PaymentAccess, ReadSettingsAndStoreUpdateAreSeparate) {
  // Gives back an optional because paymentAccess takes a pointer to one. Each result is then kept
  // in a named local, so the address passed on stays valid for the call.
  const auto accessOf = [](std::vector<QString> permissions) {
    api::AppAccessDto dto;
    dto.tenantId = "s-1";
    dto.permissions = std::move(permissions);
    return std::optional<ShopAccess>(ShopAccess(dto));
  };
  // A null pointer gives the default value, in which known is false as well; the reader below has
  // known set, so the two states can be told apart.
  EXPECT_EQ(paymentAccess(nullptr), PaymentAccess{});
  const std::optional<ShopAccess> reader = accessOf({"payments.read"});
  EXPECT_EQ(paymentAccess(&reader), (PaymentAccess{.known = true, .read = true}));
  const std::optional<ShopAccess> settler = accessOf({"payments.read", "payments.settings"});
  EXPECT_EQ(paymentAccess(&settler), (PaymentAccess{.known = true, .read = true, .canEdit = true}));
  const std::optional<ShopAccess> owner = accessOf({"payments.read", "payments.settings", "store.update"});
  // Editing payments and updating the store come from different permissions: payments.settings
  // alone leaves canUpdateStore false, as the settler above shows.
  EXPECT_EQ(paymentAccess(&owner),
            (PaymentAccess{.known = true, .read = true, .canEdit = true, .canUpdateStore = true}));
}

// ---- a gateway card ----------------------------------------------------------------------------

TEST(GatewayCard, StatusLineChipsAndBadges) {
  const PosStrings s(QStringLiteral("en"));
  // A fixed clock keeps the relative time stable. The tested stamp is 23:55 on the day before,
  // five minutes earlier, hence "tested 5m ago".
  const Instant now = Instant::fromUtcMicros(1'767'225'600'000'000LL);  // 2026-01-01
  const std::string tested = "2025-12-31T23:55:00.000Z";
  struct Case {
    const char* name;
    std::optional<api::PaymentConnectionDto> connection;
    QString line;
    QStringList badges;
  };
  // Being enabled is not enough to be shown: the DISABLED and ERROR rows keep the fixture's
  // enabled true and still read Hidden. The line names the mode even when disconnected, but the
  // badges do not: that case has only "Disconnected", while a failing sandbox connection has both
  // "Failing" and "Sandbox".
  const Case cases[] = {
      {"none", std::nullopt, "Nothing is connected yet.", {"Not connected"}},
      {"live and tested",
       connectionsConnection("c", "BKASH", 0, {{"lastTestedAt", tested}}),
       "Shown at checkout · live · tested 5m ago",
       {"Live — real money"}},
      {"switched off in sandbox",
       connectionsConnection("c", "BKASH", 0, {{"enabled", false}, {"sandbox", true}}),
       "Hidden · Sandbox",
       {"Sandbox"}},
      {"disconnected",
       connectionsConnection("c", "BKASH", 0, {{"status", "DISABLED"}}),
       "Hidden · disconnected · live",
       {"Disconnected"}},
      {"failing in sandbox",
       connectionsConnection("c", "BKASH", 0, {{"status", "ERROR"}, {"sandbox", true}}),
       "Hidden · Sandbox",
       {"Failing", "Sandbox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GatewayCardModel card{.entry = connectionsEntry("BKASH", "bKash"), .connection = c.connection};
    // The status line takes a pointer, null when there is no connection, while gatewayBadges takes
    // the whole card. Both are fed from the same optional, so each case checks that they agree on
    // the state.
    EXPECT_EQ(gatewayStatusLine(s, c.connection ? &*c.connection : nullptr, now), c.line);
    QStringList badges;
    for (const CardBadge& b : gatewayBadges(s, card)) badges << b.label;
    EXPECT_EQ(badges, c.badges);
  }

  struct Chips {
    const char* name;
    Json capabilities;
    QStringList want;
  };
  // The capabilities are merged over the fixture's defaults, where statusQuery is true and ipn is
  // false. That explains "Confirmed by checking" for the empty object. Turning ipn on replaces
  // that chip with "Instant notifications", although statusQuery stays true.
  const Chips chips[] = {
      {"nothing", Json::object(), {"Confirmed by checking"}},
      {"partial refunds win over one refund",
       {{"partialRefund", true}, {"refundOnce", true}, {"emi", true}, {"sandbox", true}, {"ipn", true}},
       {"Partial refunds", "EMI", "Sandbox", "Instant notifications"}},
      {"one refund", {{"refundOnce", true}}, {"One refund per payment", "Confirmed by checking"}},
  };
  for (const Chips& c : chips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gatewayChips(s, connectionsEntry("BKASH", "bKash", Json::array(), c.capabilities).capabilities), c.want);
  }
}

TEST(GatewayCard, CalloutsKeepTheFailureAndTheAnswer) {
  const PosStrings s(QStringLiteral("en"));
  // Carries both a general message and a detail, so the case can show that the two are joined with
  // a blank line between them, in the text held by kept below.
  const ApiProblem refused(ApiProblemKind::validation,
                           {.status = 422, .messages = {"Rejected"}, .details = {{"detail", "Key revoked"}}});
  const api::ConnectionTestResultDto ok = api::ConnectionTestResultDto::fromJson({{"ok", true}, {"detail", "Fine"}});
  const api::ConnectionTestResultDto no =
      api::ConnectionTestResultDto::fromJson({{"ok", false}, {"detail", "Bad key"}});
  const auto card = [](const std::optional<api::PaymentConnectionDto>& c) {
    return GatewayCardModel{.entry = connectionsEntry("BKASH", "bKash"), .connection = c};
  };
  const api::PaymentConnectionDto live = connectionsConnection("c", "BKASH", 0);
  const api::PaymentConnectionDto off = connectionsConnection("c", "BKASH", 0, {{"enabled", false}});
  const api::PaymentConnectionDto gone = connectionsConnection("c", "BKASH", 0, {{"status", "DISABLED"}});
  // The markup in lastError is deliberate test data: the callout must hold the same characters,
  // tags included, and not a converted form.
  const api::PaymentConnectionDto failing =
      connectionsConnection("c", "BKASH", 0, {{"status", "ERROR"}, {"lastError", "<b>Timed out</b>"}});
  // The two dormant texts differ in the way back: a connection that is switched off points to the
  // switch, a disconnected one to a new test.
  const QString switchOn = "Connected, but no shopper can choose it. Turn it on with the switch below.";
  const QString testIt = "Connected, but no shopper can choose it. Test the connection to bring it back.";
  const QString kept = "Rejected\n\nKey revoked";
  struct Case {
    const char* name;
    GatewayCardModel card;
    std::optional<api::ConnectionTestResultDto> result;
    std::optional<ApiProblem> problem;
    std::vector<CardCallout> want;
  };
  // A test result outranks the rest: it hides the last failure of a failing connection and the
  // kept problem of a live one. A kept problem does not hide the dormant warning but comes before
  // it, and the order of the vector is part of the check. The "said" title uses the catalogue
  // label, bKash, not the connection's name.
  const Case cases[] = {
      {"not connected", card(std::nullopt), std::nullopt, std::nullopt, {}},
      {"live", card(live), std::nullopt, std::nullopt, {}},
      {"switched off", card(off), std::nullopt, std::nullopt, {{Tone::warn, std::nullopt, switchOn}}},
      {"disconnected", card(gone), std::nullopt, std::nullopt, {{Tone::warn, std::nullopt, testIt}}},
      {"the last failure, as plain text",
       card(failing),
       std::nullopt,
       std::nullopt,
       {{Tone::bad, QString("Last failure"), "<b>Timed out</b>"}}},
      {"an answer replaces the last failure",
       card(failing),
       ok,
       std::nullopt,
       {{Tone::good, QString("bKash said"), "Fine"}}},
      {"a refusal", card(live), no, std::nullopt, {{Tone::bad, QString("bKash said"), "Bad key"}}},
      {"a kept failure with its detail, above the dormant warning",
       card(off),
       std::nullopt,
       refused,
       {{Tone::bad, QString("bKash said"), kept}, {Tone::warn, std::nullopt, switchOn}}},
      {"an answer hides the kept failure", card(live), no, refused, {{Tone::bad, QString("bKash said"), "Bad key"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gatewayCallouts(s, c.card, c.result, c.problem), c.want);
  }
}

TEST(GatewayCard, MenuOffersTestOnlyWithASchemaAndClampsMoves) {
  const PosStrings s(QStringLiteral("en"));
  const Json schema = Json::array({connectionsSchemaField("key")});
  // Writes each item as its action number, with "-off" when disabled, so a missing item and a
  // disabled one look different. The numbers come from the enum's values, so reordering the enum
  // changes the expected lists below.
  const auto itemsOf = [&](const GatewayCardModel& card, int count) {
    QStringList out;
    for (const GatewayMenuItem& item : gatewayMenu(s, card, count))
      out << QString::number(static_cast<int>(item.action)) + (item.enabled ? "" : "-off");
    return out;
  };
  const GatewayCardModel withSchema{.entry = connectionsEntry("BKASH", "bKash", schema),
                                    .connection = connectionsConnection("c", "BKASH", 0)};
  // Position 4 with a count of 3 is on purpose: positions may have gaps, and the menu still offers
  // both moves. Only position 0 turns a move off here.
  const GatewayCardModel noSchema{.entry = connectionsEntry("BKASH", "bKash"),
                                  .connection = connectionsConnection("c", "BKASH", 4)};
  // settings 0, test 1, earlier 2, later 3, disconnect 4
  EXPECT_EQ(itemsOf(withSchema, 2), QStringList({"0", "1", "2-off", "3", "4"})) << "position 0: earlier is off";
  EXPECT_EQ(itemsOf(withSchema, 1), QStringList({"0", "1", "4"})) << "one connection: no moves";
  EXPECT_EQ(itemsOf(noSchema, 3), QStringList({"0", "2", "3", "4"})) << "no schema: no test";
  // Checked with the shortest menu: disconnect stays last and is marked as dangerous even when the
  // moves are left out.
  EXPECT_TRUE(gatewayMenu(s, withSchema, 1).back().danger);
  struct Move {
    int position;
    bool earlier;
    int want;
  };
  // A move changes the position by one and stays within limits at the end it moves towards: 0
  // stays 0 when moved earlier and 99 stays 99 when moved later. A stored 120 moved earlier
  // becomes 119 and is not pulled down to 99.
  for (const Move& m :
       {Move{0, true, 0}, Move{5, true, 4}, Move{99, false, 99}, Move{98, false, 99}, Move{120, true, 119}}) {
    SCOPED_TRACE(m.position);
    EXPECT_EQ(movedPosition(m.position, m.earlier), m.want);
  }
}

// ---- the gateway dialog ------------------------------------------------------------------------

TEST(GatewaySettings, OwnedKeysGoAfterTheStoredOnesInOrder) {
  struct Case {
    const char* name;
    Json existing;
    // Three states: no value means the gateway has no EMI, so a stored emiEnabled is removed,
    // while false is written out as a real setting.
    std::optional<bool> emi;
    // The maximum comes before the minimum, matching the argument order of gatewaySettings,
    // although minAmount is written first in the JSON. Read the rows below with that in mind.
    QString instructions, max, min;
    const char* want;
  };
  // The expected text is compared with dump(), so key order counts. In the third row minAmount is
  // stored first, yet it ends up after theme, because the owned keys are taken out and added again
  // as minAmount, maxAmount, instructions, emiEnabled. Keys the form does not own, such as theme
  // and x, survive. A stored value that is not an object is treated as empty.
  const Case cases[] = {
      {"nothing stored, nothing typed", Json(), std::nullopt, "", "", "", "{}"},
      {"not an object", Json("x"), false, "", "", "", R"({"emiEnabled":false})"},
      {"an extra key after minAmount is kept and the owned keys move after it",
       Json::parse(R"({"minAmount":10,"theme":"dark","emiEnabled":true})"), true, "", "500", "10",
       R"({"theme":"dark","minAmount":10,"maxAmount":500,"emiEnabled":true})"},
      {"an empty maximum removes maxAmount", Json::parse(R"({"minAmount":1,"maxAmount":9})"), std::nullopt, "", " ",
       "1", R"({"minAmount":1})"},
      {"a gateway without EMI drops emiEnabled", Json::parse(R"({"emiEnabled":true,"x":1})"), std::nullopt, "", "", "",
       R"({"x":1})"},
      {"instructions trimmed; Bengali digits and decimals", Json::object(), std::nullopt, "  Acc 12\n ",
       QString::fromUtf8("১০০.৫"), ".5", R"({"minAmount":0.5,"maxAmount":100.5,"instructions":"Acc 12"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gatewaySettings(c.existing, c.emi, c.instructions, c.max, c.min).dump(), c.want);
  }
  // A blank side leaves the range open and equal limits are allowed. An amount that cannot be read
  // passes here, so that one mistake does not raise two errors.
  EXPECT_TRUE(amountRangeValid("", "100"));
  EXPECT_TRUE(amountRangeValid("100", ""));
  EXPECT_TRUE(amountRangeValid("100", "100"));
  EXPECT_FALSE(amountRangeValid("500", "100"));
  EXPECT_TRUE(amountRangeValid(".", "100")) << "an unreadable amount is its own error";
}

TEST(GatewayForm, BodiesOfCreateAndUpdate) {
  const Json schema = Json::array({connectionsSchemaField("appKey", false), connectionsSchemaField("secret")});
  // This gateway has EMI, a sandbox and a schema, whereas the bank below has none of these and
  // uses instructions instead. Between them they cover the parts of the form that depend on the
  // entry.
  const api::GatewayCatalogueEntryDto bkash =
      connectionsEntry("BKASH", "bKash", schema, {{"emi", true}, {"sandbox", true}});
  const api::GatewayCatalogueEntryDto bank = connectionsEntry("BANK_TRANSFER", "Bank transfer");
  const std::vector<CredentialField> fields = credentialFieldsOf(bkash.credentialSchema);

  GatewayForm typed = gatewayFormStart(bkash, std::nullopt);
  EXPECT_EQ(typed.displayName, "bKash");
  typed.credentials = {{"appKey", " k "}, {"secret", " s "}};
  typed.min = "100";
  typed.instructions = "ignored for a gateway";
  // The create body is complete: it carries sandbox and enabled even when false, and emiEnabled
  // because the gateway offers EMI. The typed instructions are left out, as they do not apply to
  // this gateway. Credentials follow the rule for secrets, so "k" is trimmed and " s " is not.
  EXPECT_EQ(gatewayCreateBody(bkash, fields, typed).dump(),
            R"({"provider":"BKASH","credentials":{"appKey":"k","secret":" s "},"sandbox":false,"enabled":false,)"
            R"("displayName":"bKash","settings":{"minAmount":100,"emiEnabled":false}})");

  const api::PaymentConnectionDto stored = connectionsConnection(
      "c-1", "BKASH", 0, {{"settings", Json::parse(R"({"minAmount":100,"emiEnabled":false})")}, {"sandbox", true}});
  GatewayForm same = gatewayFormStart(bkash, stored);
  EXPECT_EQ(same.displayName, "bKash") << "an empty display name shows the gateway's label";
  EXPECT_EQ(same.min, "100");
  EXPECT_TRUE(same.credentials.empty());
  // An update sends only what differs from the stored connection. Sandbox and settings match and
  // are absent, but the form was prefilled with the label while the stored display name is empty,
  // so opening and saving already counts as a change of name.
  EXPECT_EQ(gatewayUpdateBody(bkash, stored, fields, same).dump(), R"({"displayName":"bKash"})")
      << "the label is sent once as the display name";
  api::PaymentConnectionDto named = stored;
  named.displayName = "bKash";
  // With the name stored, the same untouched form has no differences left and the body is an empty
  // object.
  EXPECT_EQ(gatewayUpdateBody(bkash, named, fields, gatewayFormStart(bkash, named)).dump(), "{}");
  GatewayForm changed = gatewayFormStart(bkash, named);
  changed.sandbox = false;
  changed.credentials = {{"secret", "new "}};
  changed.max = "";
  changed.emi = true;
  // Settings travel as one whole: only emi changed, yet minAmount 100 is sent again with it.
  // Credentials go field by field instead, so the untouched appKey is absent, and the secret keeps
  // its trailing space.
  EXPECT_EQ(gatewayUpdateBody(bkash, named, fields, changed).dump(),
            R"({"sandbox":false,"credentials":{"secret":"new "},"settings":{"minAmount":100,"emiEnabled":true}})");

  const api::PaymentConnectionDto bankStored = connectionsConnection(
      "c-2", "BANK_TRANSFER", 0, {{"displayName", "Bank"}, {"settings", Json::parse(R"({"instructions":"Acc 1"})")}});
  GatewayForm cleared = gatewayFormStart(bank, bankStored);
  EXPECT_EQ(cleared.instructions, "Acc 1");
  // Blank instructions remove the key, which leaves an empty settings object. It differs from the
  // stored one and must still be sent, or the old text would remain.
  cleared.instructions = " ";
  EXPECT_EQ(gatewayUpdateBody(bank, bankStored, {}, cleared).dump(), R"({"settings":{}})");

  const PosStrings s(QStringLiteral("en"));
  struct Amounts {
    const char* name;
    QString min, max;
    std::optional<QString> minError, maxError;
  };
  // Each error belongs to one box: an unreadable amount is reported where it was typed, and a
  // reversed range such as 500 to 100 is reported under the maximum only.
  const Amounts amounts[] = {
      {"blank", "", "", std::nullopt, std::nullopt},
      {"a lone point under the minimum", ".", "", QString("Enter an amount, or leave it blank."), std::nullopt},
      {"a lone point under the maximum", "", ".", std::nullopt, QString("Enter an amount, or leave it blank.")},
      {"the maximum below the minimum", "500", "100", std::nullopt, QString("The maximum is below the minimum.")},
  };
  for (const Amounts& a : amounts) {
    SCOPED_TRACE(a.name);
    GatewayForm f = gatewayFormStart(bank, std::nullopt);
    f.min = a.min;
    f.max = a.max;
    EXPECT_EQ(minAmountError(s, f), a.minError);
    EXPECT_EQ(maxAmountError(s, f), a.maxError);
    // No credential fields are passed, so nothing but the amounts can stop the form, and the
    // expected value is simply whether either box has an error.
    EXPECT_EQ(gatewayFormStops({}, f, false), a.minError || a.maxError);
  }
}

}  // namespace
}  // namespace ivrelt
