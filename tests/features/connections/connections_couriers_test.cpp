// The couriers page's rules by table: which couriers get cards and which connections book, what a
// courier card says, the delivery charges read from the store, the booking defaults, and what
// the courier dialog starts with and sends.
#include <gtest/gtest.h>

#include "connections_fixtures.h"
#include "core/access/shop_access.h"
#include "core/money/money.h"
#include "features/connections/model/courier_form.h"
#include "features/connections/model/courier_shelves.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

using test::courierConnection;
using test::courierEntry;

// Writes each card as its courier's code with the connection's id after a colon, or the code alone
// when nothing is connected, so the tables below can state cards as short text.
QStringList codesOf(const std::vector<CourierCardModel>& cards) {
  QStringList out;
  for (const CourierCardModel& c : cards)
    out << courierCode(c.entry) + (c.connection ? QStringLiteral(":") + c.connection->id : QString());
  return out;
}

// Capabilities arrive as free JSON, so the check must not convert. A text "true" or the number 1
// does not switch a feature on, and a value that is not an object counts as having none.
TEST(Couriers, CapabilityIsSetOnlyByBooleanTrue) {
  struct Case {
    const char* name;
    Json capabilities;
    bool want;
  };
  const Case cases[] = {
      {"true", {{"quote", true}}, true},
      {"false", {{"quote", false}}, false},
      {"text true", {{"quote", "true"}}, false},
      {"the number 1", {{"quote", 1}}, false},
      {"null", {{"quote", nullptr}}, false},
      {"absent", Json::object(), false},
      {"not an object", Json::array({"quote"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(courierCap(courierEntry("REDX", "RedX", c.capabilities), "quote"), c.want);
  }
  // Here the key is missing altogether, unlike the cases above, which all set some value for it.
  EXPECT_FALSE(courierCap(api::CourierCatalogueDto::fromJson({{"provider", "REDX"}, {"label", "RedX"}}), "quote"))
      << "no capabilities at all";

  const api::CourierConnectionDto active = courierConnection("a", "REDX");
  // A null pointer stands for a courier without a connection and is a valid argument.
  EXPECT_FALSE(courierBookable(nullptr));
  EXPECT_TRUE(courierBookable(&active));
  // ACTIVE is the sole status that books, compared with its case: "active" does not pass, nor does
  // a blank or a status the app does not know.
  for (const char* status : {"DISABLED", "ERROR", "SUSPENDED", "active", ""}) {
    const api::CourierConnectionDto c = courierConnection("a", "REDX", status);
    EXPECT_FALSE(courierBookable(&c)) << status;
  }
}

// Two results come from one list of connections. The names hold one item for each ACTIVE
// connection, and the cards hold one for each courier, which is why the names can outnumber the
// live cards.
TEST(Couriers, SectionsIndexByCourierAndNameEveryLiveConnection) {
  const std::vector<api::CourierCatalogueDto> catalogue = {
      courierEntry("PATHAO", "Pathao"), courierEntry("MANUAL", "Manual"), courierEntry("REDX", "RedX"),
      courierEntry("STEADFAST", "Steadfast")};
  // Drops MANUAL and keeps the order of the rest. That order is the one the cards appear in.
  const std::vector<api::CourierCatalogueDto> entries = courierEntriesOf(catalogue);
  ASSERT_EQ(entries.size(), 3U) << "MANUAL gets no card";

  // names follows the order of the connections, while live and other follow the catalogue.
  struct Case {
    const char* name;
    std::vector<api::CourierConnectionDto> connections;
    QStringList names;
    QStringList live;
    QStringList other;
  };
  // With p1 ACTIVE and p2 DISABLED, both for Pathao, p2 drives the card because it comes later, so
  // the card lands among the others. p1 still books, so "Pathao" is named. A name is the
  // connection's label, then the courier's, and for a MANUAL without a label its code.
  const Case cases[] = {
      {"nothing connected", {}, {}, {}, {"PATHAO", "REDX", "STEADFAST"}},
      {"a cardless MANUAL counts, by its label or its code; a labelled one by its label",
       {courierConnection("m1", "MANUAL", "ACTIVE", {{"label", "Own rider"}}), courierConnection("m2", "MANUAL"),
        courierConnection("r1", "REDX", "ACTIVE", {{"label", "RedX Gulshan"}})},
       {"Own rider", "MANUAL", "RedX Gulshan"},
       {"REDX:r1"},
       {"PATHAO", "STEADFAST"}},
      {"two of one courier: the later drives the card, both ACTIVE ones count",
       {courierConnection("p1", "PATHAO"), courierConnection("p2", "PATHAO", "DISABLED"),
        courierConnection("s1", "STEADFAST")},
       {"Pathao", "Steadfast"},
       {"STEADFAST:s1"},
       {"PATHAO:p2", "REDX"}},
      {"the later ACTIVE one wins over an earlier failing one",
       {courierConnection("p1", "PATHAO", "ERROR"), courierConnection("p2", "PATHAO")},
       {"Pathao"},
       {"PATHAO:p2"},
       {"REDX", "STEADFAST"}},
      {"an unknown status and a failing one are not booking",
       {courierConnection("p1", "PATHAO", "SUSPENDED"), courierConnection("r1", "REDX", "ERROR")},
       {},
       {},
       {"PATHAO:p1", "REDX:r1", "STEADFAST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CourierSections sections = courierSections(entries, c.connections);
    EXPECT_EQ(sections.liveNames, c.names);
    EXPECT_EQ(codesOf(sections.live), c.live);
    EXPECT_EQ(codesOf(sections.other), c.other);
  }
  const PosStrings s(QStringLiteral("en"));
  // The count is passed as text, and the heading is checked here with its number filled in.
  EXPECT_EQ(s("desk.settings.shipping.booking", {{QStringLiteral("count"), QStringLiteral("3")}}),
            QStringLiteral("Booking parcels · 3"));
  EXPECT_TRUE(courierSections(courierEntriesOf({courierEntry("MANUAL", "Manual")}), {}).other.empty())
      << "a catalogue of only MANUAL shows no cards";
}

TEST(Couriers, CardLineBadgesAndChips) {
  const PosStrings s(QStringLiteral("en"));
  // A fixed moment handed to the status line, so that the ages in the table do not depend on the
  // clock of the machine.
  const Instant now = Instant::fromUtcMicros(1'767'225'600'000'000LL);  // 2026-01-01
  // Five minutes before that moment, which gives the "5m ago" below.
  const Json tested{{"lastTestedAt", "2025-12-31T23:55:00.000Z"}};
  struct Case {
    const char* name;
    std::optional<api::CourierConnectionDto> connection;
    QString line;
    std::vector<CardBadge> badges;
  };
  // The age after "Failing since" comes from lastTestedAt, so a failing connection without it says
  // "never". A working connection gets no badge unless it runs in the sandbox, and an unknown
  // status is its own badge in a neutral tone.
  const Case cases[] = {
      {"none", std::nullopt, "Nothing is connected yet.", {{"Not connected", Tone::neutral}}},
      {"active, never tested", courierConnection("c", "REDX"), "Connected · tested never", {}},
      {"active in sandbox, tested",
       courierConnection("c", "REDX", "ACTIVE", {{"sandbox", true}, {"lastTestedAt", tested["lastTestedAt"]}}),
       "Connected · tested 5m ago",
       {{"Sandbox", Tone::warn}}},
      {"switched off",
       courierConnection("c", "REDX", "DISABLED", tested),
       "Off — parcels cannot be booked with it",
       {{"Disconnected", Tone::neutral}}},
      {"failing", courierConnection("c", "REDX", "ERROR", tested), "Failing since 5m ago", {{"Failing", Tone::bad}}},
      {"failing, never tested",
       courierConnection("c", "REDX", "ERROR"),
       "Failing since never",
       {{"Failing", Tone::bad}}},
      {"an unknown status as sent",
       courierConnection("c", "REDX", "SUSPENDED"),
       "Connected · tested never",
       {{"SUSPENDED", Tone::neutral}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CourierCardModel card{.entry = courierEntry("REDX", "RedX"), .connection = c.connection};
    // The status line takes a pointer, with null for no connection, while the card model holds an
    // optional. This turns one into the other.
    EXPECT_EQ(courierStatusLine(s, c.connection ? &*c.connection : nullptr, now), c.line);
    EXPECT_EQ(courierBadges(s, card), c.badges);
  }
  // The connection's own label wins over the courier's, which is used when the connection has
  // none.
  const CourierCardModel labelled{.entry = courierEntry("REDX", "RedX"),
                                  .connection = courierConnection("c", "REDX", "ACTIVE", {{"label", "Banani"}})};
  EXPECT_EQ(courierCardName(labelled), QStringLiteral("Banani"));
  EXPECT_EQ(courierCardName({.entry = courierEntry("REDX", "RedX"), .connection = courierConnection("c", "REDX")}),
            QStringLiteral("RedX"));

  struct Chips {
    const char* name;
    Json capabilities;
    QStringList want;
  };
  // The capabilities are listed in another order than the wanted chips, so the order has to come
  // from courierChips itself. Seven go in and six come out, as pickupStores has no chip. "Live
  // updates" takes the place of "Checked every 10 min", which is shown while webhooks is not set.
  const Chips chips[] = {
      {"nothing: polled", Json::object(), {"Checked every 10 min"}},
      {"not an object", Json("webhooks"), {"Checked every 10 min"}},
      {"webhooks as text is not set", {{"webhooks", "true"}}, {"Checked every 10 min"}},
      {"everything, in table order",
       {{"sandbox", true},
        {"balance", true},
        {"fraudCheck", true},
        {"webhooks", true},
        {"bulkBook", true},
        {"quote", true},
        {"pickupStores", true}},
       {"Price estimate", "Bulk booking", "Live updates", "Customer history", "Balance", "Sandbox"}},
  };
  for (const Chips& c : chips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(courierChips(s, courierEntry("REDX", "RedX", c.capabilities)), c.want);
  }
}

// An answer from a test stands alone and hides everything else. Without one, a kept failure comes
// first, followed by the last failure of a failing connection or the dormant warning of a switched
// off one.
TEST(Couriers, CalloutsInTheirPrecedence) {
  const PosStrings s(QStringLiteral("en"));
  // The general message and the courier's detail are joined with a blank line between them, as the
  // expected kept callout shows.
  const ApiProblem refused(ApiProblemKind::validation,
                           {.status = 422, .messages = {"Rejected"}, .details = {{"detail", "Key revoked"}}});
  const auto ok = api::CourierConnectionTestResultDto::fromJson({{"ok", true}, {"detail", "Fine"}});
  const auto no = api::CourierConnectionTestResultDto::fromJson({{"ok", false}, {"detail", "Bad key"}});
  // Builds the same RedX card around different connections, so the cases differ in nothing else.
  const auto card = [](const std::optional<api::CourierConnectionDto>& c) {
    return CourierCardModel{.entry = courierEntry("REDX", "RedX"), .connection = c};
  };
  const api::CourierConnectionDto live = courierConnection("c", "REDX");
  const api::CourierConnectionDto off = courierConnection("c", "REDX", "DISABLED");
  // The error contains tags on purpose: they must reach the callout unchanged, neither removed nor
  // escaped.
  const api::CourierConnectionDto failing =
      courierConnection("c", "REDX", "ERROR", {{"lastError", "<b>Timed out</b>"}});
  const QString dormant = "Connected, but no parcel can be booked with it. Turn it on with the switch below.";
  const CardCallout kept{Tone::bad, QString("RedX said"), "Rejected\n\nKey revoked"};
  struct Case {
    const char* name;
    CourierCardModel card;
    std::optional<api::CourierConnectionTestResultDto> result;
    std::optional<ApiProblem> problem;
    std::vector<CardCallout> want;
  };
  // In the last case three callouts compete: the connection is off, an earlier failure is kept and
  // a refusal has come in. The refusal alone remains, so even the dormant warning gives way to it.
  const Case cases[] = {
      {"not connected", card(std::nullopt), std::nullopt, std::nullopt, {}},
      {"booking", card(live), std::nullopt, std::nullopt, {}},
      {"switched off", card(off), std::nullopt, std::nullopt, {{Tone::warn, std::nullopt, dormant}}},
      {"the last failure, as plain text, above the dormant warning",
       card(failing),
       std::nullopt,
       std::nullopt,
       {{Tone::bad, QString("Last failure"), "<b>Timed out</b>"}}},
      {"a kept failure above the last failure",
       card(failing),
       std::nullopt,
       refused,
       {kept, {Tone::bad, QString("Last failure"), "<b>Timed out</b>"}}},
      {"a kept failure above the dormant warning",
       card(off),
       std::nullopt,
       refused,
       {kept, {Tone::warn, std::nullopt, dormant}}},
      {"a kept failure alone", card(live), std::nullopt, refused, {kept}},
      {"an answer replaces the last failure",
       card(failing),
       ok,
       std::nullopt,
       {{Tone::good, QString("RedX said"), "Fine"}}},
      {"an answer hides the kept failure", card(off), no, refused, {{Tone::bad, QString("RedX said"), "Bad key"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(courierCallouts(s, c.card, c.result, c.problem), c.want);
  }
}

TEST(Couriers, RatesSummaryFollowsTheCheckoutSettings) {
  const PosStrings s(QStringLiteral("en"));
  // Flattens each figure to "caption=value", so that a case checks captions, values and their
  // order in one comparison.
  const auto figures = [&](const Json& settings) {
    QStringList out;
    for (const RatesFigure& f : ratesSummary(s, settings, QStringLiteral("BDT"))) out << f.caption + "=" + f.value;
    return out;
  };
  // Cash on delivery that is on but has no fee shows a zero amount. "Hidden" is kept for when it
  // is off.
  const QString zero = money(0, u"BDT");
  struct Case {
    const char* name;
    Json settings;
    QStringList want;
  };
  // An inside Dhaka rate splits the charge in two, so that case has five figures and the others
  // four. A fee sent as the text "15" is read as 15, but codEnabled sent as the text "true" does
  // not count as on, and its fee of 15 stays hidden.
  const Case cases[] = {
      {"nothing set",
       Json(),
       {"Delivery charge=Free", "Free delivery over=never", "Cash on delivery fee=Hidden", "Rates by destination=0"}},
      {"split by Dhaka, cash on delivery without a fee",
       {{"insideDhakaRate", 60},
        {"flatShippingRate", 120},
        {"codEnabled", true},
        {"shippingZones", Json::array({Json{{"name", "Gazipur"}, {"areas", {"Tongi"}}, {"rate", 90}}})}},
       {"Inside Dhaka=" + money(60, u"BDT"), "Outside Dhaka=" + money(120, u"BDT"), "Free delivery over=never",
        "Cash on delivery fee=" + zero, "Rates by destination=1"}},
      {"one charge, a threshold and a fee as text",
       {{"flatShippingRate", 80}, {"freeShippingOver", 2000}, {"codEnabled", true}, {"codFee", "15"}},
       {"Delivery charge=" + money(80, u"BDT"), "Free delivery over=" + money(2000, u"BDT"),
        "Cash on delivery fee=" + money(15, u"BDT"), "Rates by destination=0"}},
      {"a fee with cash on delivery off is hidden; only true switches it on",
       {{"codEnabled", "true"}, {"codFee", 15}},
       {"Delivery charge=Free", "Free delivery over=never", "Cash on delivery fee=Hidden", "Rates by destination=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(figures(c.settings), c.want);
  }
}

// The first table covers reading the typed weight, the second merging it with the other defaults
// into the stored settings.
TEST(Couriers, WeightAndBookingDefaults) {
  struct Weight {
    QString text;
    std::optional<int> want;
  };
  // Blanks around the number, leading zeros and Bangla digits are accepted, so "0500" is 500. A
  // sign is refused, even a plus, and 9999999999, which does not fit a 32-bit int, gives no value
  // and not a wrapped one.
  const Weight weights[] = {
      {"0", std::nullopt},    {"50001", std::nullopt},
      {"12.5", std::nullopt}, {"abc", std::nullopt},
      {"", std::nullopt},     {"-5", std::nullopt},
      {"+5", std::nullopt},   {"9999999999", std::nullopt},
      {" 750 ", 750},         {"1", 1},
      {"50000", 50000},       {QString::fromUtf8("৫০০"), 500},
      {"0500", 500},
  };
  for (const Weight& w : weights) {
    SCOPED_TRACE(w.text.toStdString());
    EXPECT_EQ(parseWeight(w.text), w.want);
  }

  // The wanted result is the dumped text, so the order of the keys is checked along with their
  // values.
  struct Settings {
    const char* name;
    Json stored;
    QString type;
    QString pickup;
    int weight;
    const char* want;
  };
  // In the second case the weight changes from 300 to 750 where it stands, while the pickup and
  // the type are taken out and added again at the end, in that order. The type was stored as the
  // number 12 and goes back as the text "48", trimmed. Keys the form does not know, such as "a"
  // and "z", pass through untouched.
  const Settings cases[] = {
      {"absent settings: the weight alone", Json(), "", "", 500, R"({"defaultWeightGrams":500})"},
      {"keys re-added at the end as text, the weight in place, others kept",
       Json::parse(R"({"a":1,"defaultDeliveryType":12,"defaultWeightGrams":300,"defaultPickupStoreId":"p0","z":[1]})"),
       " 48 ", "p1", 750,
       R"({"a":1,"defaultWeightGrams":750,"z":[1],"defaultPickupStoreId":"p1","defaultDeliveryType":"48"})"},
      {"cleared pickup and type removed",
       Json::parse(R"({"defaultPickupStoreId":"p0","defaultDeliveryType":"48","defaultWeightGrams":500})"), "  ", "",
       500, R"({"defaultWeightGrams":500})"},
      {"no weight stored: appended", Json::parse(R"({"x":true})"), "1", "", 500,
       R"({"x":true,"defaultWeightGrams":500,"defaultDeliveryType":"1"})"},
  };
  for (const Settings& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(courierSettings(c.stored, c.type, c.pickup, c.weight).dump(), c.want);
  }
}

// Follows the form from the stored connection through to the body that connects or updates, and
// last to the check that stops a form from being sent.
TEST(CourierForm, StartsFromTheStoredDefaultsAndSendsOnlyWhatChanged) {
  struct Start {
    const char* name;
    Json settings;
    QString pickup;
    QString type;
    QString weight;
  };
  // Stored values may be numbers or text, but the form holds text. 148201 becomes "148201", a
  // weight of 12.7 is cut to "12", a null becomes blank, and a weight that is missing or no number
  // falls back to "500".
  const Start starts[] = {
      {"absent", Json(), "", "", "500"},
      {"numbers and text",
       {{"defaultPickupStoreId", 148201}, {"defaultDeliveryType", "48"}, {"defaultWeightGrams", "750"}},
       "148201",
       "48",
       "750"},
      {"a fraction cut, nulls empty", {{"defaultPickupStoreId", nullptr}, {"defaultWeightGrams", 12.7}}, "", "", "12"},
      {"a weight that is no number", {{"defaultWeightGrams", "heavy"}}, "", "", "500"},
  };
  const api::CourierCatalogueDto pathao = courierEntry("PATHAO", "Pathao", {{"sandbox", true}});
  for (const Start& c : starts) {
    SCOPED_TRACE(c.name);
    const CourierForm form =
        courierFormStart(pathao, courierConnection("c", "PATHAO", "ACTIVE", {{"settings", c.settings}}));
    EXPECT_EQ(form.pickup, c.pickup);
    EXPECT_EQ(form.deliveryType, c.type);
    EXPECT_EQ(form.weight, c.weight);
  }
  // With nothing connected, the label starts as the courier's name.
  EXPECT_EQ(courierFormStart(pathao, std::nullopt).label, "Pathao");
  EXPECT_EQ(courierFormStart(pathao, courierConnection("c", "PATHAO", "ACTIVE", {{"label", "Gulshan"}})).label,
            "Gulshan");

  // One required secret field, shared by the connecting, updating and stopping checks below.
  const std::vector<CredentialField> fields = {{.key = "apiKey", .label = "API key", .secret = true, .required = true}};
  const auto create = [&](const api::CourierCatalogueDto& entry, CourierForm form) {
    return courierCreateBody(entry, fields, form).dump();
  };
  // The key goes out exactly as typed, blanks included, since they could belong to it. The label
  // is trimmed.
  EXPECT_EQ(create(pathao, {.credentials = {{"apiKey", " K "}}, .label = "  Main  ", .sandbox = true}),
            R"({"provider":"PATHAO","credentials":{"apiKey":" K "},"label":"Main","sandbox":true})");
  // With no key typed the credentials are still sent, as an empty object. The weight "0" would be
  // refused when editing, but has no effect here.
  EXPECT_EQ(create(courierEntry("REDX", "RedX"), {.label = " ", .weight = "0", .sandbox = true}),
            R"({"provider":"REDX","credentials":{}})")
      << "no sandbox without its capability, no blank label, and no booking defaults";

  const Json stored{{"defaultWeightGrams", 500}, {"defaultDeliveryType", "48"}};
  // The stored side of the comparison: each update below is worked out as the difference between
  // the form and this connection.
  const api::CourierConnectionDto existing =
      courierConnection("c", "PATHAO", "ACTIVE", {{"label", "Main"}, {"sandbox", false}, {"settings", stored}});
  struct Update {
    const char* name;
    api::CourierCatalogueDto entry;
    CourierForm form;
    const char* want;
  };
  // Says the same as the stored connection, so it must produce an empty body. Each case starts
  // from it.
  const CourierForm same{.label = "Main", .deliveryType = "48", .weight = "500"};
  // Applies one change to a copy of that form, so a case cannot leak into the next.
  const auto with = [&](auto change) {
    CourierForm f = same;
    change(f);
    return f;
  };
  // Label, sandbox and credentials are compared one by one, and a blank label counts as no change,
  // so it cannot clear the stored one.
  const Update updates[] = {
      {"nothing changed", pathao, same, "{}"},
      {"label equal, blank or changed", pathao, with([](CourierForm& f) { f.label = " Main "; }), "{}"},
      {"a blank label", pathao, with([](CourierForm& f) { f.label = ""; }), "{}"},
      {"a new label", pathao, with([](CourierForm& f) { f.label = "Banani"; }), R"({"label":"Banani"})"},
      {"sandbox changed", pathao, with([](CourierForm& f) { f.sandbox = true; }), R"({"sandbox":true})"},
      {"sandbox without the capability", courierEntry("PATHAO", "Pathao"),
       with([](CourierForm& f) { f.sandbox = true; }), "{}"},
      {"a key typed", pathao, with([](CourierForm& f) {
         f.credentials = {{"apiKey", "N"}};
       }),
       R"({"credentials":{"apiKey":"N"}})"},
      {"the type cleared, a pickup added", pathao, with([](CourierForm& f) {
         // Settings are sent whole once something in them changes. From a weight of 500 and the
         // type "48", clearing the type removes its key, the weight stays, and the pickup "p9" is
         // added at the end.
         f.deliveryType = " ";
         f.pickup = "p9";
       }),
       R"({"settings":{"defaultWeightGrams":500,"defaultPickupStoreId":"p9"}})"},
  };
  for (const Update& c : updates) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(courierUpdateBody(c.entry, existing, fields, c.form).dump(), c.want);
  }
  // A connection without a label or settings. The form fills in the courier's name and 500 grams,
  // both of which differ from what is stored, so saving it untouched still writes them.
  const api::CourierConnectionDto bare = courierConnection("c", "REDX");
  EXPECT_EQ(courierUpdateBody(courierEntry("REDX", "RedX"), bare, fields,
                              courierFormStart(courierEntry("REDX", "RedX"), bare))
                .dump(),
            R"({"label":"RedX","settings":{"defaultWeightGrams":500}})")
      << "an absent weight is written as 500 even with nothing typed";

  // The last argument is true when an existing connection is edited. While connecting, a blank
  // required key is enough to stop the form.
  EXPECT_TRUE(courierFormStops(fields, {}, false)) << "a required key blank";
  EXPECT_FALSE(courierFormStops(fields, {.credentials = {{"apiKey", "K"}}, .weight = "abc"}, false))
      << "connecting never looks at the weight";
  // When editing, the weight decides. The same blank key passes on the next line with a weight of
  // 750, so the 50001 is what stops this one.
  EXPECT_TRUE(courierFormStops(fields, {.weight = "50001"}, true));
  EXPECT_FALSE(courierFormStops(fields, {.weight = " 750 "}, true));
}

TEST(CourierForm, PickupPointsHintsAndTheChosenPoint) {
  // Builds a point from an id and a name made from it, with the extra values laid over them.
  const auto point = [](const char* id, Json extra = Json::object()) {
    Json j{{"id", id}, {"name", std::string("Point ") + id}};
    for (const auto& [k, v] : extra.items()) j[k] = v;
    return api::PickupStoreDto::fromJson(j);
  };
  // The second point has neither address nor phone and the third has an empty address. Both kinds
  // of gap must drop out of the sub text without leaving a stray separator.
  const std::vector<api::PickupStoreDto> points = {point("1", {{"address", "Road 7"}, {"phone", "017"}}), point("2"),
                                                   point("3", {{"address", ""}, {"phone", "018"}})};
  EXPECT_EQ(pickupSubText(points[0]), "1 · Road 7 · 017");
  EXPECT_EQ(pickupSubText(points[1]), "2");
  EXPECT_EQ(pickupSubText(points[2]), "3 · 018");
  // The answer is a position in the list counted from zero, so the id "2" gives 1. The typed text
  // is trimmed before it is compared.
  EXPECT_EQ(chosenPickup(points, " 2 "), std::optional<int>(1));
  EXPECT_EQ(chosenPickup(points, "4"), std::nullopt);
  EXPECT_EQ(chosenPickup(points, ""), std::nullopt);
  EXPECT_EQ(chosenPickup({}, "1"), std::nullopt);
  EXPECT_STREQ(deliveryTypeHintKey("PATHAO"), "desk.settings.shipping.deliveryType.PATHAO");
  // Couriers without a hint of their own share the general one, so a code the app has never seen
  // still gets a text.
  EXPECT_STREQ(deliveryTypeHintKey("OWN_FLEET"), "desk.settings.shipping.deliveryType.other");
  EXPECT_STREQ(deliveryTypeHintKey("SOMETHING_NEW"), "desk.settings.shipping.deliveryType.other");
}

TEST(Couriers, AccessDecidesFetchingAndTheCourierPart) {
  // While the rights are not known yet the courier part is kept, so the page does not claim to be
  // empty too early, but nothing can be edited.
  EXPECT_EQ(courierAccess(nullptr), (CourierAccess{.known = false, .canEdit = false, .showCouriers = true}));
  // Builds a member with exactly the given permissions. A filled optional stands for known rights,
  // in contrast to the null pointer above.
  const auto of = [](std::vector<QString> permissions) {
    api::AppAccessDto dto;
    dto.tenantId = "s-1";
    dto.permissions = std::move(permissions);
    const std::optional<ShopAccess> access(ShopAccess(std::move(dto)));
    return courierAccess(&access);
  };
  // Known but empty rights hide the courier part, unlike unknown ones. shipments.read brings it
  // back, and shipping.settings on top of that allows editing.
  EXPECT_EQ(of({}), (CourierAccess{.known = true, .canEdit = false, .showCouriers = false}));
  EXPECT_EQ(of({"shipments.read"}), (CourierAccess{.known = true, .canEdit = false, .showCouriers = true}));
  EXPECT_EQ(of({"shipments.read", "shipping.settings"}),
            (CourierAccess{.known = true, .canEdit = true, .showCouriers = true}));
}

}  // namespace
}  // namespace ivrelt
