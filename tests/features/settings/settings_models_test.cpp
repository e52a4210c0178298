// The store settings' rules by table: the general details' problems and change map, the status
// panel, the checkout draft read from the settings and its change map, the zones, the Messenger
// page name, and the branding's social rows, image and search-engine changes.
#include <gtest/gtest.h>

#include "core/api/generated/models/store.h"
#include "features/settings/model/branding_model.h"
#include "features/settings/model/general_draft.h"
#include "features/settings/public/checkout_draft.h"

namespace ivrelt::settings {
namespace {

// The base carries no tagline, contacts or address, so a test that does not pass them sees how the
// draft reads absent fields.
api::StoreDto modelsStore(const Json& extra = Json::object()) {
  Json j = {{"logoDisplay", "LOGO"}, {"logoSize", "MEDIUM"},       {"id", "st-1"},
            {"tenantId", "s-1"},     {"name", "Corner Store"},     {"slug", "corner-store"},
            {"status", "ACTIVE"},    {"currency", "BDT"},          {"timezone", "Asia/Dhaka"},
            {"locale", "bn"},        {"supportedLocales", {"bn"}}, {"createdAt", "2025-01-01T00:00:00.000Z"}};
  // A key in extra replaces the base value whole and is not merged into it. An address passed here
  // is therefore the entire stored address, and a line left out of it is a missing line.
  for (const auto& [k, v] : extra.items()) j[k] = v;
  return api::StoreDto::fromJson(j);
}

// Drafts are made through the parsed store rather than filled in by hand, so the cases below start
// from the same reading that the first test checks.
GeneralDraft generalOf(const Json& extra = Json::object()) { return GeneralDraft::fromStore(modelsStore(extra)); }

TEST(GeneralDraft, ReadsTheStoreWithTheEightAddressLinesAndANumericPostcodeAsDigits) {
  const GeneralDraft d =
      generalOf({{"tagline", "Fresh every day"},
                 {"contactPhone", "+8801712345678"},
                 {"address", {{"country", "BD"}, {"postalCode", 1207}, {"line1", "12 Lake Rd"}, {"x", "?"}}}});
  EXPECT_EQ(d.name, "Corner Store");
  EXPECT_EQ(d.tagline, "Fresh every day");
  // The store has no contactEmail, and an absent text reads as an empty string.
  EXPECT_EQ(d.email, "");
  EXPECT_EQ(d.phone, "+8801712345678");
  // The stored address has four keys, one of them unknown. The draft still holds the eight known
  // lines: "x" is dropped, and lines that were not stored are present but empty. The list here is
  // alphabetical, which is not the order the lines take in a payload.
  EXPECT_EQ(d.address.keys(),
            QStringList({"area", "city", "country", "district", "division", "line1", "line2", "postalCode"}));
  EXPECT_EQ(d.line("postalCode"), "1207");
  EXPECT_EQ(d.line("line1"), "12 Lake Rd");
  EXPECT_EQ(d.line("line2"), "");
  // An address of the wrong JSON type counts as no address: the line is empty and the reading does
  // not fail.
  EXPECT_EQ(generalOf({{"address", "not an object"}}).line("line1"), "");
}

TEST(GeneralDraft, ProblemsOfTheNameContactsAndCountry) {
  // One row changes one field of an otherwise valid draft. The field must be one of the five names
  // tested in the loop; another spelling would leave the draft unedited, and a row that expects no
  // problem would then pass without checking its value.
  struct Case {
    const char* name;
    QString field;
    QString value;
    std::set<GeneralProblem> want;
  };
  // The two lengths sit on either side of the limit. The row with blanks is 154 characters long as
  // typed and still passes, so the length is measured after trimming.
  const QString n150 = QString(150, QLatin1Char('a'));
  const QString n151 = QString(151, QLatin1Char('a'));
  // Blank contacts and a blank country are optional and bring no problem. The phone rule takes the
  // local form and Bengali digits, and the country rule wants two letters in either case, so "bd"
  // passes where "12" and "b" do not.
  const Case cases[] = {
      {"a name of one character", "name", "A", {GeneralProblem::name}},
      {"a name of 151 characters", "name", n151, {GeneralProblem::name}},
      {"150 characters with blanks around", "name", "  " + n150 + "  ", {}},
      {"a blank email", "email", "   ", {}},
      {"an email without a dot", "email", "shop@corner", {GeneralProblem::email}},
      {"an email", "email", " shop@corner.bd ", {}},
      {"a local mobile number", "phone", "01712345678", {}},
      {"Bengali digits", "phone", QString::fromUtf8("০১৭১২৩৪৫৬৭৮"), {}},
      {"too short", "phone", "12345", {GeneralProblem::phone}},
      {"a WhatsApp number of letters", "whatsapp", "call me", {GeneralProblem::whatsapp}},
      {"one letter country", "country", "b", {GeneralProblem::country}},
      {"two digits country", "country", "12", {GeneralProblem::country}},
      {"lower case country", "country", "bd", {}},
      {"empty country", "country", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh draft for each row keeps one row's bad value from adding a problem to the next.
    GeneralDraft d = generalOf();
    if (c.field == u"name") d.name = c.value;
    if (c.field == u"email") d.email = c.value;
    if (c.field == u"phone") d.phone = c.value;
    if (c.field == u"whatsapp") d.whatsapp = c.value;
    if (c.field == u"country") d.address["country"] = c.value;
    // The sets must match exactly, so a problem reported for a field that the row did not touch
    // fails as well.
    EXPECT_EQ(generalProblems(d), c.want);
  }
}

TEST(GeneralDraft, ChangesAreTrimmedNormalisedAndTheAddressGoesWholeOnce) {
  // The common starting point of the table. The phones are stored in international form, which
  // lets a row type the local form and expect no change: 01712345678 normalises to +8801712345678.
  const GeneralDraft loaded = generalOf({{"tagline", "Fresh"},
                                         {"contactPhone", "+8801712345678"},
                                         {"whatsapp", "+8801812345678"},
                                         {"address", {{"line1", "12 Lake Rd"}, {"city", "Dhaka"}, {"country", "BD"}}}});
  struct Case {
    const char* name;
    std::function<void(GeneralDraft&)> edit;
    Json want;
  };
  // A cleared text is sent as null, so the key is present and the stored value is removed, while a
  // key left out means no change. The country differs from the phones: "bd " over a stored "BD"
  // still sends the address, although the upper-cased result equals what is stored.
  const Case cases[] = {
      {"nothing", [](GeneralDraft&) {}, Json::object()},
      {"blanks around the name", [](GeneralDraft& d) { d.name = "  Corner Store "; }, Json::object()},
      {"a new name trimmed", [](GeneralDraft& d) { d.name = " Corner Shop "; }, {{"name", "Corner Shop"}}},
      {"the local form of the stored number", [](GeneralDraft& d) { d.phone = "01712345678"; }, Json::object()},
      {"a cleared phone", [](GeneralDraft& d) { d.phone = " "; }, {{"contactPhone", nullptr}}},
      {"a new WhatsApp number normalised",
       [](GeneralDraft& d) { d.whatsapp = "01912 345678"; },
       {{"whatsapp", "+8801912345678"}}},
      {"a cleared tagline", [](GeneralDraft& d) { d.tagline = ""; }, {{"tagline", nullptr}}},
      {"two address lines count once",
       [](GeneralDraft& d) {
         // Both edits land under the single address key. The untouched line1, city and country go
         // along with them, because the address is replaced as a unit, and lines that are empty
         // are left out of it.
         d.address["line2"] = " Floor 3 ";
         d.address["area"] = "Dhanmondi";
       },
       {{"address",
         {{"line1", "12 Lake Rd"},
          {"line2", "Floor 3"},
          {"area", "Dhanmondi"},
          {"city", "Dhaka"},
          {"country", "BD"}}}}},
      {"a lower case country is sent upper-cased",
       [](GeneralDraft& d) { d.address["country"] = "bd "; },
       {{"address", {{"line1", "12 Lake Rd"}, {"city", "Dhaka"}, {"country", "BD"}}}}},
      {"country cleared",
       [](GeneralDraft& d) { d.address["country"] = ""; },
       {{"address", {{"line1", "12 Lake Rd"}, {"city", "Dhaka"}}}}},
      {"every line cleared",
       [](GeneralDraft& d) {
         // Blank lines are left out one by one, which ends in an empty object. A cleared address
         // is thus sent as {} and not as null, unlike a cleared phone or tagline.
         for (const QString& key : addressKeys()) d.address[key] = " ";
       },
       {{"address", Json::object()}}},
      {"keys in the service's order",
       [](GeneralDraft& d) {
         // The fields are assigned in the reverse of the expected order, so the payload's order
         // cannot be taken from the order of the edits.
         d.closedMessage = "Back soon";
         d.email = "a@b.bd";
         d.name = "New";
       },
       {{"name", "New"}, {"contactEmail", "a@b.bd"}, {"closedMessage", "Back soon"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneralDraft d = loaded;
    c.edit(d);
    // The dumped text is compared rather than the JSON values, which makes the check stricter
    // about how a value is written.
    EXPECT_EQ(generalChanges(loaded, d).dump(), c.want.dump());
  }
  GeneralDraft lower = generalOf({{"address", {{"country", "BD"}}}});
  GeneralDraft typed = lower;
  // Here the country really changes and is upper-cased on the way out, from "in" to "IN". As
  // country is the one filled line, the address holds nothing else.
  typed.address["country"] = "in";
  EXPECT_EQ(generalChanges(lower, typed).dump(), Json({{"address", {{"country", "IN"}}}}).dump());
}

TEST(StatusPanel, BadgeToneAndButtonByStatus) {
  struct Case {
    const char* status;
    bool canEdit;
    const char* badge;
    Tone tone;
    bool canChange;
    const char* target;
  };
  // The target is CLOSED for an ACTIVE store and ACTIVE for the other statuses listed. It is
  // filled in even when canChange is false, so a caller has to look at canChange before offering
  // the button. A status without a label of its own, such as ARCHIVED, shows its raw text in a
  // neutral tone.
  const Case cases[] = {
      {"ACTIVE", true, "desk.settings.status.ACTIVE", Tone::good, true, "CLOSED"},
      {"CLOSED", true, "desk.settings.status.CLOSED", Tone::bad, true, "ACTIVE"},
      {"SUSPENDED", true, "desk.settings.status.SUSPENDED", Tone::warn, false, "ACTIVE"},
      {"PENDING_REVIEW", true, "desk.settings.status.PENDING_REVIEW", Tone::info, true, "ACTIVE"},
      {"DRAFT", true, "desk.settings.status.DRAFT", Tone::neutral, true, "ACTIVE"},
      {"ARCHIVED", true, "ARCHIVED", Tone::neutral, true, "ACTIVE"},
      {"ACTIVE", false, "desk.settings.status.ACTIVE", Tone::good, false, "CLOSED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.canEdit ? " editable" : " read only"));
    // The right to edit affects canChange alone: the two ACTIVE rows share badge, tone and target.
    // SUSPENDED stays unchangeable even with that right.
    const StatusView v = statusView(QString::fromLatin1(c.status), c.canEdit);
    EXPECT_EQ(v.badgeKey, c.badge);
    EXPECT_EQ(v.tone, c.tone);
    EXPECT_EQ(v.canChange, c.canChange);
    EXPECT_EQ(v.target, c.target);
  }
  EXPECT_EQ(channelSavedKey("ONLINE"), "desk.settings.channel.saved");
  EXPECT_EQ(channelSavedKey("BOTH"), "desk.settings.channel.savedShop");
}

TEST(CheckoutDraft, ReadsTheSettingsLeniently) {
  // Amounts may arrive as strings or numbers and become plain text without trailing zeros:
  // "1250.00" gives 1250, 60 gives 60 and "99.50" gives 99.5. Text that is no amount, such as
  // "lots", gives an empty field.
  const CheckoutDraft d = CheckoutDraft::fromSettings(
      {{"codEnabled", true},
       {"codFee", "1250.00"},
       {"insideDhakaRate", 60},
       {"flatShippingRate", "99.50"},
       {"freeShippingOver", "lots"},
       {"shippingZones", {{{"name", "Sylhet"}, {"areas", {"Sylhet", "Moulvibazar"}}, {"rate", 150}}, "not a zone"}},
       {"orderNotesEnabled", "yes"},
       {"contactDockMessenger", true},
       {"contactDockMessengerId", "cornerstore"},
       {"contactDockWhatsappText", nullptr}});
  EXPECT_TRUE(d.cod);
  EXPECT_EQ(d.codFee, "1250");
  EXPECT_EQ(d.inside, "60");
  EXPECT_EQ(d.flat, "99.5");
  EXPECT_EQ(d.free, "");
  // The entry that is not an object still takes a place as a blank zone, so positions match the
  // stored list. The assertion stops the test here on a wrong size, before the rows are indexed.
  ASSERT_EQ(d.zones.size(), 2u);
  EXPECT_EQ(d.zones[0], (ZoneDraft{"Sylhet", "Sylhet, Moulvibazar", "150"}));
  EXPECT_EQ(d.zones[1], ZoneDraft{});
  EXPECT_TRUE(d.duplicates) << "an absent key flags repeat orders";
  EXPECT_FALSE(d.orderNotes) << "only the boolean true turns a switch on";
  EXPECT_TRUE(d.dockMessenger);
  EXPECT_EQ(d.messengerId, "cornerstore");
  EXPECT_EQ(d.whatsappText, "");
  // The repeat-order switch is the exception among the switches: absence leaves it on, and a
  // stored false turns it off.
  EXPECT_FALSE(CheckoutDraft::fromSettings({{"duplicateDetectionEnabled", false}}).duplicates);
  EXPECT_EQ(CheckoutDraft::fromSettings("not an object"), CheckoutDraft{});
}

TEST(CheckoutDraft, AreasZonesAndThePageName) {
  // Commas and line breaks both separate areas. Repeats are found without regard to case and the
  // first spelling stays, so "Dhaka, dhaka" gives Dhaka here and "DHAKA,dhaka" gives DHAKA below.
  EXPECT_EQ(splitAreas("Dhaka, dhaka, Gazipur\n Narayanganj"), QStringList({"Dhaka", "Gazipur", "Narayanganj"}));
  // The Arabic comma separates too, and a Windows line break adds no empty area between Comilla
  // and DHAKA.
  EXPECT_EQ(splitAreas(QString::fromUtf8("Sylhet\u060C Comilla\r\nDHAKA,dhaka")),
            QStringList({"Sylhet", "Comilla", "DHAKA"}));
  EXPECT_EQ(splitAreas(" , ,, "), QStringList());

  struct ZoneCase {
    const char* name;
    ZoneDraft zone;
    std::set<ZoneProblem> want;
  };
  // A rate of 0 is a real charge and passes, while a blank one does not. Areas are judged after
  // splitting, so commas with nothing between them count as no areas.
  const ZoneCase zones[] = {
      {"a whole zone", {"North", "Rangpur", "120"}, {}},
      {"a rate of 0", {"North", "Rangpur", "0"}, {}},
      {"a blank rate", {"North", "Rangpur", " "}, {ZoneProblem::rate}},
      {"a negative rate", {"North", "Rangpur", "-5"}, {ZoneProblem::rate}},
      {"three decimals", {"North", "Rangpur", "1.234"}, {ZoneProblem::rate}},
      {"areas of commas only", {"North", " , ,", "10"}, {ZoneProblem::areas}},
      {"blank row", {}, {ZoneProblem::name, ZoneProblem::areas, ZoneProblem::rate}},
  };
  for (const ZoneCase& c : zones) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zoneProblems(c.zone), c.want);
  }

  struct HandleCase {
    const char* name;
    QString handle;
    bool valid;
  };
  // The page name is optional, so a blank one is valid. A slash or colon marks a pasted address
  // and is refused, an underscore or hyphen may not come first, and the length stops at 60.
  const HandleCase handles[] = {
      {"letters, digits, dots and hyphens", "my.page-1", true},
      {"a numeric id", "100012345678", true},
      {"blanks around", "  cornerstore  ", true},
      {"blank", "  ", true},
      {"a pasted address", "facebook.com/cornerstore", false},
      {"a colon", "https:cornerstore", false},
      {"an underscore first", "_page", false},
      {"a hyphen first", "-page", false},
      {"60 characters", QString(60, QLatin1Char('a')), true},
      {"61 characters", QString(61, QLatin1Char('a')), false},
  };
  for (const HandleCase& c : handles) {
    SCOPED_TRACE(c.name);
    // The other fields keep their defaults, which are valid, so the page name alone decides the
    // result.
    CheckoutDraft d;
    d.messengerId = c.handle;
    EXPECT_EQ(d.valid(), c.valid);
  }

  CheckoutDraft full;
  // The zones are identical, so this also shows that a repeated name or area does not make a draft
  // invalid. One more zone of the same kind tips it over the limit.
  full.zones.assign(kMaxZones, ZoneDraft{"Z", "Dhaka", "10"});
  EXPECT_TRUE(full.valid()) << "20 zones";
  full.zones.push_back(ZoneDraft{"Z", "Dhaka", "10"});
  EXPECT_FALSE(full.valid()) << "21 zones";
  CheckoutDraft badFee;
  badFee.codFee = "12.345";
  EXPECT_FALSE(badFee.valid());
  CheckoutDraft negative;
  negative.free = "-1";
  EXPECT_FALSE(negative.valid());
  CheckoutDraft blankZone;
  // One problem in one zone, here the blank rate, is enough to make the whole draft invalid.
  blankZone.zones.push_back({"North", "Rangpur", ""});
  EXPECT_FALSE(blankZone.valid());

  // The form's text becomes typed JSON: the name is trimmed, the areas become a list without
  // repeats, and "99.50" becomes the number 99.5.
  EXPECT_EQ(ZoneDraft({" North ", "Rangpur, rangpur, Dinajpur", "99.50"}).toJson().dump(),
            Json({{"name", "North"}, {"areas", {"Rangpur", "Dinajpur"}}, {"rate", 99.5}}).dump());
  // An unreadable rate is written as 0 and nothing is reported, so a payload cannot tell it from a
  // free zone. Such a check has to be made on the draft before it is converted.
  EXPECT_EQ(ZoneDraft({"North", "Rangpur", "abc"}).toJson()["rate"], 0);
}

TEST(CheckoutDraft, SplitsDhakaAndTheSameAmount) {
  // A charge of 0 still splits Dhaka from the rest, since free delivery there is a set price.
  // Blank or negative text means no separate charge.
  const auto inside = [](const char* text) {
    CheckoutDraft d;
    d.inside = QString::fromUtf8(text);
    return d.splitsDhaka();
  };
  EXPECT_TRUE(inside("60"));
  EXPECT_TRUE(inside("0"));
  EXPECT_FALSE(inside(""));
  EXPECT_FALSE(inside("  "));
  EXPECT_FALSE(inside("-5"));

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Readable amounts are compared by value, so "5." equals "5". Blank equals blank but neither 0
  // nor unreadable text, and two unreadable texts count as the same, as "abc" and "xyz" do.
  const Case cases[] = {{"100", "100.00", true}, {"100", "100.0", true},  {"", "", true},   {"", "abc", false},
                        {"abc", "xyz", true},    {"99.5", "99.50", true}, {"0", "", false}, {"5.", "5", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(sameAmount(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
  }
}

TEST(CheckoutDraft, ChangesSendOnlyWhatDiffersInTheServicesOrder) {
  const CheckoutDraft loaded =
      CheckoutDraft::fromSettings({{"codEnabled", true},
                                   {"codFee", "1250.00"},
                                   {"insideDhakaRate", "60.00"},
                                   {"flatShippingRate", "120.00"},
                                   {"shippingZones",
                                    {{{"name", "North"}, {"areas", {"Rangpur"}}, {"rate", 150}},
                                     {{"name", "East"}, {"areas", {"Sylhet"}}, {"rate", 130}}}},
                                   {"contactDockWhatsappText", "Hello"}});
  struct Case {
    const char* name;
    std::function<void(CheckoutDraft&)> edit;
    Json want;
  };
  // Clearing differs by field: the cash fee falls back to 0, while the inside charge becomes null,
  // meaning none is set. Zones are compared as typed, so " East " sends the list although trimming
  // brings back the stored name.
  const Case cases[] = {
      {"nothing, the absent repeat flag not sent either", [](CheckoutDraft&) {}, Json::object()},
      {"the stored fee typed with decimals", [](CheckoutDraft& d) { d.codFee = "1250.00"; }, Json::object()},
      {"a cleared fee is 0", [](CheckoutDraft& d) { d.codFee = ""; }, {{"codFee", 0}}},
      {"a cleared inside charge is null", [](CheckoutDraft& d) { d.inside = " "; }, {{"insideDhakaRate", nullptr}}},
      {"a whole amount stays whole", [](CheckoutDraft& d) { d.free = "100"; }, {{"freeShippingOver", 100}}},
      {"a decimal amount", [](CheckoutDraft& d) { d.flat = "99.5"; }, {{"flatShippingRate", 99.5}}},
      {"one zone edited sends the whole list, trimmed",
       [](CheckoutDraft& d) { d.zones[1].name = " East "; },
       {{"shippingZones",
         {{{"name", "North"}, {"areas", {"Rangpur"}}, {"rate", 150}},
          {{"name", "East"}, {"areas", {"Sylhet"}}, {"rate", 130}}}}}},
      {"a cleared opening message is null",
       [](CheckoutDraft& d) { d.whatsappText = ""; },
       {{"contactDockWhatsappText", nullptr}}},
      {"a page name trimmed",
       [](CheckoutDraft& d) { d.messengerId = " cornerstore "; },
       {{"contactDockMessengerId", "cornerstore"}}},
      {"switches in order",
       [](CheckoutDraft& d) {
         // The switches are set from last to first, so the expected order has to come from
         // checkoutChanges.
         d.dockMessenger = true;
         d.duplicates = false;
         d.cod = false;
       },
       {{"codEnabled", false}, {"duplicateDetectionEnabled", false}, {"contactDockMessenger", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckoutDraft d = loaded;
    c.edit(d);
    EXPECT_EQ(checkoutChanges(loaded, d).dump(), c.want.dump());
  }
}

TEST(SocialRows, ReadFromTheStoredLinksWithTheEightFirst) {
  // Known networks come first in a fixed order, and other keys follow with their spelling kept.
  // Blank and null links give no row, and a number is read as its digits, so 12 becomes "12".
  const std::vector<SocialRow> rows = socialRowsFrom({{"pinterest", "https://pinterest.com/corner"},
                                                      {"instagram", "corner"},
                                                      {"facebook", "  "},
                                                      {"x", nullptr},
                                                      {"youtube", 12},
                                                      {"Threads", "https://threads.net/@corner"}});
  EXPECT_EQ(rows, (std::vector<SocialRow>{{"instagram", "corner"},
                                          {"youtube", "12"},
                                          {"pinterest", "https://pinterest.com/corner"},
                                          {"Threads", "https://threads.net/@corner"}}));
  EXPECT_TRUE(socialRowsFrom({{"facebook", " "}}).empty());
  // Links stored as an array have no network names to read and give no rows.
  EXPECT_TRUE(socialRowsFrom(Json::array({"a"})).empty());
}

TEST(SocialRows, LinksAndProblemsByNetwork) {
  struct Case {
    const char* name;
    QString network;
    QString text;
    QString link;
    std::set<SocialProblem> problems;
  };
  const Case cases[] = {
      {"a handle on Facebook", "facebook", "@myshop", "https://www.facebook.com/myshop", {}},
      {"www. on Instagram", "instagram", " www.instagram.com/corner ", "https://www.instagram.com/corner", {}},
      {"an address kept", "x", "HTTPS://x.com/Corner", "HTTPS://x.com/Corner", {}},
      {"YouTube's @ path", "youtube", "corner", "https://www.youtube.com/@corner", {}},
      {"LinkedIn's company path", "linkedin", "@corner", "https://www.linkedin.com/company/corner", {}},
      {"a local number on WhatsApp", "whatsapp", "01712345678", "https://wa.me/8801712345678", {}},
      {"a handle on WhatsApp", "whatsapp", "@myshop", "@myshop", {SocialProblem::url}},
      {"a foreign key with an address",
       "pinterest",
       "https://pinterest.com/corner",
       "https://pinterest.com/corner",
       {}},
      {"a foreign key with a handle", "pinterest", "corner", "corner", {SocialProblem::url}},
      {"no network", "", "https://facebook.com/x", "https://facebook.com/x", {SocialProblem::network}},
      {"an empty link has no problem", "", "  ", "", {}},
      {"a host without a dot", "facebook", "http://localhost/x", "http://localhost/x", {SocialProblem::url}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(socialLink(c.network, c.text), c.link);
    // The problems are checked apart from the link, because a row can have a good address and
    // still lack its network.
    EXPECT_EQ(socialProblems({c.network, c.text}), c.problems);
  }
  EXPECT_FALSE(isHttpUrl("ftp://files.example.com"));
  EXPECT_FALSE(isHttpUrl("myshop"));
}

TEST(SocialRows, PayloadAndSameness) {
  // Network names are trimmed and put in lower case to form the keys, so " Pinterest " is stored
  // as pinterest.
  const Json loaded = socialLinksPayload({{"facebook", "@myshop"}, {" Pinterest ", "https://pinterest.com/c"}});
  EXPECT_EQ(loaded.dump(),
            Json({{"facebook", "https://www.facebook.com/myshop"}, {"pinterest", "https://pinterest.com/c"}}).dump());
  struct Case {
    const char* name;
    std::vector<SocialRow> rows;
    bool same;
  };
  // Sameness ignores the order of rows, and a row with an empty link never reaches the payload, so
  // adding one is not yet a change.
  const Case cases[] = {
      {"removed and added again at the end", {{"pinterest", "https://pinterest.com/c"}, {"facebook", "myshop"}}, true},
      {"an added row without link",
       {{"facebook", "myshop"}, {"pinterest", "https://pinterest.com/c"}, {"x", ""}},
       true},
      {"a changed link", {{"facebook", "othershop"}, {"pinterest", "https://pinterest.com/c"}}, false},
      {"one removed", {{"facebook", "myshop"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sameSocialLinks(socialLinksPayload(c.rows), loaded), c.same);
  }
  // FACEBOOK and facebook are the same key once in lower case, and the later row's link wins: c
  // replaces a.
  EXPECT_EQ(socialLinksPayload({{"facebook", "a"}, {"x", "b"}, {"FACEBOOK", "c"}}).dump(),
            Json({{"facebook", "https://www.facebook.com/c"}, {"x", "https://x.com/b"}}).dump());
}

TEST(BrandingChanges, ImagesThenSocialLinksAndTheSearchEngineFields) {
  BrandingImages images;
  // setBoth gives a slot the same loaded and current image, so it starts without a change;
  // setCurrent further down moves just the current side.
  images.setBoth(ImageSlot::logo, "m-logo");
  images.setBoth(ImageSlot::cover, "m-cover");
  images.setBoth(ImageSlot::share, "m-share");
  const Json loadedPayload = socialLinksPayload({{"facebook", "myshop"}});
  // "@myshop" and "myshop" build the same link, so a different way of typing the handle is no
  // change.
  EXPECT_EQ(brandingChanges(images, {{"facebook", "@myshop"}}, loadedPayload), Json::object());

  BrandingImages edited = images;
  edited.setCurrent(ImageSlot::logo, std::nullopt);
  edited.setCurrent(ImageSlot::favicon, QStringLiteral("m-fav"));
  // With no rows left, the links are sent as an empty object, which clears them. The removed logo
  // goes as null, and the untouched cover is left out.
  const Json branding = brandingChanges(edited, {}, loadedPayload);
  EXPECT_EQ(branding.dump(),
            Json({{"logoMediaId", nullptr}, {"faviconMediaId", "m-fav"}, {"socialLinks", Json::object()}}).dump());

  struct Case {
    const char* name;
    QString title;
    QString description;
    std::optional<QString> share;
    Json want;
  };
  // A cleared title is sent as empty text rather than null. Removing the sharing image sends
  // nothing, unlike removing the logo, which sends null.
  const Case cases[] = {
      {"nothing", " Corner ", "Fresh", QStringLiteral("m-share"), Json::object()},
      {"a cleared title", "", "Fresh", QStringLiteral("m-share"), {{"title", ""}}},
      {"only the description", "Corner", " Fresher ", QStringLiteral("m-share"), {{"description", "Fresher"}}},
      {"a new sharing image", "Corner", "Fresh", QStringLiteral("m-new"), {{"ogImageMediaId", "m-new"}}},
      {"no sharing image is no change", "Corner", "Fresh", std::nullopt, Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrandingImages withShare = images;
    withShare.setCurrent(ImageSlot::share, c.share);
    const SeoChange seo = seoChanges("Corner", "Fresh", c.title, c.description, withShare);
    EXPECT_EQ(seo.toJson().dump(), c.want.dump());
    // The 3 stands for the keys in the branding map above: logo, favicon and social links. With a
    // cleared title the count is 3 + 1 = 4. Editing that map means adjusting this number.
    EXPECT_EQ(brandingChangeCount(branding, seo), 3 + int(c.want.size()));
  }

  const QString t60 = QString(60, QLatin1Char('t'));
  const QString d155 = QString(155, QLatin1Char('d'));
  // Both texts are exactly at their limits and have blanks around them, so 62 typed characters of
  // title pass as 60. The next two checks add one real character to each in turn.
  EXPECT_TRUE(brandingSavable(" " + t60 + " ", " " + d155 + " ", {}, false));
  EXPECT_FALSE(brandingSavable(t60 + "t", d155, {}, false));
  EXPECT_FALSE(brandingSavable(t60, d155 + "d", {}, false));
  // A handle is no WhatsApp link, and a single row with a problem blocks the save.
  EXPECT_FALSE(brandingSavable("", "", {{"whatsapp", "@myshop"}}, false));
  EXPECT_FALSE(brandingSavable("", "", {}, true));
}

}  // namespace
}  // namespace ivrelt::settings
