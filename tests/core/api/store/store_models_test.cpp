// Store, invoice design, tenant and team models: free JSON kept as it came, the change-map
// checks, enumerations whose names differ from their texts, and read failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/store.h"
#include "core/api/generated/models/store_team.h"
#include "core/api/generated/models/store_tenant.h"
#include "support/read_failure.h"
#include "support/round_trip.h"
#include "support/store_record.h"

namespace ivrelt::api {
namespace {

// The store record with one key set or replaced, for tests that vary a single field.
Json storeWith(const char* key, Json value) { return test::storeRecordJson({{key, std::move(value)}}); }
// Takes the JSON by value, so the caller's object keeps its key. That lets it be used on
// constants, as the last test does with kDesign.
Json storeModelsWithout(Json j, const char* key) {
  j.erase(key);
  return j;
}

// Every field set; the free JSON in an order and with number forms a re-sort or re-format would change.
const Json kFullStore = Json::parse(R"({"logoDisplay": "LOGO", "logoSize": "LARGE", "id": "st-1", "tenantId": "s-1",
    "name": "কর্নার স্টোর", "slug": "corner", "status": "PENDING_REVIEW", "currency": "BDT", "timezone": "Asia/Dhaka",
    "locale": "bn", "supportedLocales": ["bn", "en"], "theme": {"z": 1, "a": [1.50, {"y": null}]},
    "surfaces": ["hero", 2], "settings": {"codFee": "60", "codEnabled": true, "shippingZones": [
    {"name": "Sylhet", "areas": ["Zindabazar"], "rate": 130.0}], "unlisted": {"deep": [true]}},
    "socialLinks": {"x": "@corner", "facebook": 5}, "createdAt": "2025-01-01T00:00:00.000Z",
    "tagline": "Fresh", "description": "Groceries", "closedMessage": "Back soon", "contactEmail": "hi@corner.test",
    "contactPhone": "01700000000", "whatsapp": "01800000000", "address": {"line1": "12 Lake Road", "city": 7},
    "logoMediaId": "m1", "faviconMediaId": "m2", "coverMediaId": "m3", "publishedAt": "2025-02-01T06:30:00.000Z",
    "appliedTemplateCode": "bazaar", "appliedTemplateVersionId": "v3", "appliedAt": "2025-02-02T00:00:00.000Z"})");

// A design with its optional keys filled, including the two images. The round-trip test erases
// those keys to get the minimal form, and the spoiled cases copy it, so it has to stay readable as
// it stands.
const Json kDesign = Json::parse(R"({"layout": "PREPRINTED", "watermark": false,
    "brandLogos": [{"id": "b1", "url": "https://cdn.test/b1.png"}], "marginTopMm": 40, "marginBottomMm": 25.5,
    "marginLeftMm": 10, "marginRightMm": 10.0, "showAmountInWords": true, "showDueSummary": true,
    "showSignatures": false, "policyEnabled": true, "policyPlacement": "EVERY_SHEET", "applyToPos": true,
    "applyToOnline": true, "store": {"name": "Corner Store", "logoUrl": "https://cdn.test/logo.png"},
    "tagline": "Fresh", "email": "hi@corner.test", "website": "corner.test", "fax": "02-1", "accentColor": "#1f3a5f",
    "watermarkImage": {"id": "w1", "url": "https://cdn.test/w1.png"}, "footerText": "Lake Road",
    "signature": {"id": "s1", "url": "https://cdn.test/s1.png"}, "signatoryLabel": "Manager",
    "receiverLabel": "Customer", "policyTitle": "Returns", "policyHtml": "<p>Seven days</p>",
    "thermalPolicy": "No returns after 7 days"})");

// Leaves out email, phone, the names and the last access time; the team test relies on their
// absence. Adding them here would break its check that they read as unset.
const Json kMember = Json::parse(R"({"id": "m-1", "userId": "u-1", "role": "MANAGER", "status": "ACTIVE",
    "permissions": ["orders.read"], "deniedPermissions": [], "effectivePermissions": ["orders.read"],
    "posOnly": false, "createdAt": "2025-01-01T00:00:00.000Z"})");
const Json kInvitation = Json::parse(R"({"id": "i-1", "email": "rina@example.com", "role": "CASHIER", "posOnly": true,
    "expiresAt": "2025-01-08T00:00:00.000Z", "createdAt": "2025-01-01T00:00:00.000Z"})");
// Has no salesChannel on purpose: the tenant test first checks that it reads as unset, then adds
// one to a copy.
const Json kTenant = Json::parse(R"({"id": "s-1", "slug": "corner", "name": "Corner Store", "status": "ACTIVE",
    "country": "BD", "currency": "BDT", "timezone": "Asia/Dhaka", "createdAt": "2025-01-01T00:00:00.000Z"})");

// Checks that the store record survives reading and writing, then looks at how the fields held as
// free JSON are kept and compared.
TEST(StoreRecord, RoundTripsMinimalAndFullWithItsFreeJsonByteForByte) {
  test::expectRoundTrip<StoreDto>(test::storeRecordJson());
  test::expectRoundTrip<StoreDto>(kFullStore);
  const auto full = StoreDto::fromJson(kFullStore);
  EXPECT_EQ(full.logoDisplay, LogoDisplay::logo);
  // The status of the store is held as plain text, not as an enumeration, so an unlisted one keeps
  // its exact wording instead of turning into a catch-all.
  EXPECT_EQ(full.status, QStringLiteral("PENDING_REVIEW")) << "a status outside the five is kept";
  // Comparing the dumps is stricter than comparing values: it also catches a changed key order or
  // a number form such as 130.0 turned into 130. The codFee in there is the text 60, which free
  // JSON keeps as text.
  EXPECT_EQ(full.settings->json().dump(), kFullStore["settings"].dump());
  // The response holds links as free JSON, so the number 5 gets through. The branding request is
  // stricter and rejects a number in the same place, as the change-map test shows.
  EXPECT_EQ(full.socialLinks->json()["facebook"], 5) << "a link that is not text still reads";

  Json deeper = kFullStore;
  // Changes one value three levels down, inside a key the model does not know. The two records
  // must then differ, so comparison has to reach the bottom of the free JSON.
  deeper["settings"]["unlisted"]["deep"][0] = false;
  EXPECT_NE(StoreDto::fromJson(deeper), full) << "free JSON compares deeply";
  Json reordered = kFullStore;
  // Same content with a and z swapped. The dumps would differ, but the records are equal, so
  // equality cannot be used to detect a change of order.
  reordered["theme"] = Json::parse(R"({"a": [1.50, {"y": null}], "z": 1})");
  EXPECT_EQ(StoreDto::fromJson(reordered), full) << "objects compare without order";
}

// A store must stay readable when its loose fields take odd shapes or its enumerations gain new
// values.
TEST(StoreRecord, FreeFieldsOfAnyShapeReadAndUnknownEnumsDoNotFail) {
  // Null, an array, a number and a text in turn, none of them the usual object. The trace prints
  // the shape that was being tried when a check fails.
  for (const Json& settings : {Json(nullptr), Json::array({1}), Json(5), Json("x")}) {
    SCOPED_TRACE(settings.dump());
    EXPECT_NO_THROW(StoreDto::fromJson(storeWith("settings", settings)));
  }
  // A missing key reads as unset, whereas the empty list on the next line reads as a list with
  // nothing in it.
  EXPECT_FALSE(StoreDto::fromJson(storeModelsWithout(test::storeRecordJson(), "settings")).settings.has_value());
  EXPECT_TRUE(StoreDto::fromJson(storeWith("supportedLocales", Json::array())).supportedLocales.empty());

  // BANNER is not a listed display mode. The required field still reads, as the catch-all, and its
  // text form is a marker built from the type name, not the text that came in.
  const auto odd = StoreDto::fromJson(storeWith("logoDisplay", "BANNER"));
  EXPECT_TRUE(odd.logoDisplay.isUnknown());
  EXPECT_EQ(odd.logoDisplay.toString(), QStringLiteral("LogoDisplay.$unknown"));
  // The member is auto_ because auto is a C++ keyword; the underscore does not reach the JSON
  // text.
  EXPECT_EQ(LogoDisplay(LogoDisplay::auto_).toString(), QStringLiteral("AUTO"));
  // The catch-all can be read but not written. This throw is what stops a request that carries an
  // unlisted value.
  EXPECT_THROW(LogoSize(LogoSize::Unknown).toJson(), std::logic_error);
}

// Some JSON texts cannot be C++ names, so the member name and the text have to be checked against
// one another. Code must compare members and not build texts from their names.
TEST(StoreEnums, MemberNamesDifferFromTheirJsonTexts) {
  // One case: a label for the trace, the JSON text and the member it must match. The loop checks
  // both directions, from text to member and back.
  struct Row {
    const char* name;
    QString json;
    CampaignSettingDtoPack pack;
  };
  // Hyphens are not allowed in a C++ name and a name cannot start with a digit, hence eidUlFitr
  // for eid-ul-fitr and value1111 for 11-11.
  for (const Row& row : {Row{"hyphens", "eid-ul-fitr", CampaignSettingDtoPack::eidUlFitr},
                         Row{"hyphens again", "eid-ul-adha", CampaignSettingDtoPack::eidUlAdha},
                         Row{"digits", "11-11", CampaignSettingDtoPack::value1111},
                         Row{"lower case", "ramadan", CampaignSettingDtoPack::ramadan}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CampaignSettingDtoPack::fromJson(row.json), row.pack);
    EXPECT_EQ(row.pack.toString(), row.json) << "the text form is the JSON text";
  }
  // Matching is case-sensitive: the same words in capitals are an unlisted value.
  EXPECT_TRUE(CampaignSettingDtoPack::fromJson("EID-UL-FITR").isUnknown());

  const auto seo = StoreSeoDto::fromJson(Json{{"robots", "noindex,nofollow"}, {"twitterCard", "summary_large_image"}});
  // The robots members say nothing about their meaning: undefined0 is index,follow and undefined1
  // is noindex,nofollow. Swapping them would compile and reverse what search engines are told.
  EXPECT_EQ(seo.robots, StoreSeoDtoRobots::undefined1);
  EXPECT_EQ(seo.twitterCard, StoreSeoDtoTwitterCard::summaryLargeImage);
  EXPECT_EQ(StoreSeoDtoRobots(StoreSeoDtoRobots::undefined0).toJson(), "index,follow");
  // The whole text has to match. The first half of index,follow is not enough and gives the
  // catch-all.
  EXPECT_TRUE(StoreSeoDto::fromJson(Json{{"robots", "index"}}).robots->isUnknown());
  EXPECT_EQ(StoreSeoDto::fromJson(seo.toJson()), seo);

  EXPECT_EQ(TenantAiSettingsDto::fromJson(Json{{"configured", true}, {"provider", "gemini"}}).provider,
            TenantAiSettingsDtoProvider::gemini);
  // A capital letter is enough to make the provider unlisted, yet the settings still read.
  EXPECT_TRUE(TenantAiSettingsDto::fromJson(Json{{"configured", true}, {"provider", "Gemini"}}).provider->isUnknown());
  EXPECT_EQ(UpdateTenantAiSettingsDtoProvider::values().size(), 1u) << "no catch-all";
  // The two values a request may set are active and closed, the ones the endpoint test sends.
  EXPECT_EQ(UpdateStoreStatusDtoStatus::values().size(), 2u);
  // Named valueNew because new is a C++ keyword.
  EXPECT_EQ(TenantDtoPosLeadStatus::fromJson("NEW"), TenantDtoPosLeadStatus::valueNew);
}

// The write models also serve as checkers for change maps. This test shows what they accept and
// drop, then what they refuse and which model and key the failure names.
TEST(StoreChangeMaps, TheRequestReadersCheckEveryValue) {
  // One null at the top level and one inside the address. Both read as unset and both vanish from
  // the written form, which leaves line1 alone.
  const auto details =
      UpdateStoreDto::fromJson(Json::parse(R"({"name": null, "address": {"line1": "12 Lake Road", "city": null}})"));
  EXPECT_FALSE(details.name.has_value());
  EXPECT_EQ(details.toJson().dump(), R"({"address":{"line1":"12 Lake Road"}})");
  // Shows how far the check goes: the campaign dates a and b pass because they are read as plain
  // text, an empty list of areas passes, and a key the model does not know is ignored without an
  // error.
  const auto settings = UpdateStoreSettingsDto::fromJson(Json::parse(R"({"codFee": 60.0, "campaign":
      {"pack": "puja", "startsAt": "a", "endsAt": "b"}, "shippingZones": [{"name": "Z", "areas": [], "rate": 1}],
      "unlisted": "ignored"})"));
  // Numbers compare by value, so 60.0 from the JSON equals the whole number 60.
  EXPECT_EQ(settings.codFee, JsonNumber(60));
  EXPECT_EQ(settings.campaign->pack, CampaignSettingDtoPack::puja);

  // The last two columns are the model and key that the failure must name. The innermost model is
  // named: a city that is a number is reported as StoreAddressDto city, while an address that is
  // itself a text is reported as UpdateStoreDto address.
  test::expectReadFailures(std::initializer_list<test::ReadFailureCase>{
      {"a link that is a number", [] { UpdateBrandingDto::fromJson(Json::parse(R"({"socialLinks": {"x": 5}})")); },
       "UpdateBrandingDto", "socialLinks"},
      {"a display mode as a number",
       [] {
         // An unlisted text would read as the catch-all, but a value that is not a text at all is
         // a failure.
         UpdateBrandingDto::fromJson(Json{{"logoDisplay", 1}});
       },
       "UpdateBrandingDto", "logoDisplay"},
      {"an address that is text",
       [] {
         UpdateStoreDto::fromJson(Json{{"address", "Lake Road"}});
       },
       "UpdateStoreDto", "address"},
      {"an address line that is a number",
       [] {
         // The inner double braces make an object holding city. With single braces the same two
         // values would form an array.
         UpdateStoreDto::fromJson(Json{{"address", {{"city", 7}}}});
       },
       "StoreAddressDto", "city"},
      {"locales holding a number",
       [] {
         // These braces give the array of bn and 1, because the elements are not key and value
         // pairs. One bad element fails the field, and the failure names the list's key without a
         // position.
         UpdateStoreDto::fromJson(Json{{"supportedLocales", {"bn", 1}}});
       },
       "UpdateStoreDto", "supportedLocales"},
      {"a zone without its rate",
       [] { UpdateStoreSettingsDto::fromJson(Json::parse(R"({"shippingZones": [{"name": "Z", "areas": []}]})")); },
       "DeliveryZoneDto", "rate"},
      {"a zone whose areas hold a number",
       [] {
         // Here the zone is complete, so the number among its areas is the one cause left. The
         // failure names the zone's model and not the settings around it.
         UpdateStoreSettingsDto::fromJson(
             Json::parse(R"({"shippingZones": [{"name": "Z", "areas": [1], "rate": 1}]})"));
       },
       "DeliveryZoneDto", "areas"},
      {"a fee as text",
       [] {
         // Digits in a text are not turned into a number, even though a store record may hold
         // codFee as text in its free settings.
         UpdateStoreSettingsDto::fromJson(Json{{"codFee", "60"}});
       },
       "UpdateStoreSettingsDto", "codFee"},
      {"a campaign without its end",
       [] { UpdateStoreSettingsDto::fromJson(Json::parse(R"({"campaign": {"pack": "puja", "startsAt": "a"}})")); },
       "CampaignSettingDto", "endsAt"},
      {"a switch as text",
       [] {
         // The text true is not accepted as a switch either.
         UpdateStoreSettingsDto::fromJson(Json{{"codEnabled", "true"}});
       },
       "UpdateStoreSettingsDto", "codEnabled"},
  });
}

// Covers the design as it is read back: with its optional keys, without them, and copied with
// changes.
TEST(InvoiceDesign, RoundTripsAndCopiesWithAFieldCleared) {
  test::expectRoundTrip<InvoiceSettingsDto>(kDesign);
  Json minimal = kDesign;
  // These thirteen keys may be absent. What remains is required, and the minimal design must be
  // written back without nulls appearing in their place.
  for (const char* key : {"tagline", "email", "website", "fax", "accentColor", "watermarkImage", "footerText",
                          "signature", "signatoryLabel", "receiverLabel", "policyTitle", "policyHtml", "thermalPolicy"})
    minimal.erase(key);
  test::expectRoundTrip<InvoiceSettingsDto>(minimal);

  const auto design = InvoiceSettingsDto::fromJson(kDesign);
  // In copyWith, a member left out means "keep" and api::null means "clear". Tagline is left out
  // and stays Fresh, while signature is cleared. The copy is a new value, so the source design
  // still has its signature.
  const auto cleared = design.copyWith({.watermark = true, .signature = api::null});
  EXPECT_TRUE(cleared.watermark);
  EXPECT_FALSE(cleared.signature.has_value());
  EXPECT_EQ(cleared.tagline, design.tagline) << "fields left out keep their values";
  EXPECT_TRUE(design.signature.has_value()) << "the original is untouched";
}

// Covers the request side of the design, which has media ids where the answer has image objects.
TEST(InvoiceDesign, TheUpdateModelChecksEachKeyOfTheForm) {
  // No keys at all is valid input. It equals a default-built model and is written as an empty
  // object, so no default values slip into a request.
  const auto empty = UpdateInvoiceSettingsDto::fromJson(Json::object());
  EXPECT_EQ(empty, UpdateInvoiceSettingsDto{});
  EXPECT_EQ(empty.toJson().dump(), "{}");
  // Mixes set, empty, null and unknown keys. The empty logo list stays set, the null watermark
  // becomes unset, and the store object is ignored because this model has no such field.
  const auto read = UpdateInvoiceSettingsDto::fromJson(Json::parse(R"({"layout": "DIGITAL_PAD",
      "policyPlacement": "FOOTER", "marginTopMm": 40, "marginLeftMm": 12.5, "brandLogoMediaIds": [],
      "watermark": null, "store": {"name": "ignored"}})"));
  EXPECT_EQ(read.layout, UpdateInvoiceSettingsDtoLayout::digitalPad);
  EXPECT_EQ(read.policyPlacement, UpdateInvoiceSettingsDtoPolicyPlacement::footer);
  EXPECT_EQ(read.marginLeftMm, JsonNumber(12.5));
  EXPECT_TRUE(read.brandLogoMediaIds->empty());
  EXPECT_FALSE(read.watermark.has_value());
  // Lower case does not match DIGITAL_PAD. The read succeeds with the catch-all, so a caller that
  // needs a listed layout has to look at isUnknown.
  EXPECT_TRUE(UpdateInvoiceSettingsDto::fromJson(Json{{"layout", "digital_pad"}}).layout->isUnknown());
  // Compare with the empty list above: null gives an unset member, not an empty list.
  EXPECT_FALSE(UpdateInvoiceSettingsDto::fromJson(Json{{"brandLogoMediaIds", nullptr}}).brandLogoMediaIds);

  // The form's values must already have their JSON types. Digits in a text, a yes for a switch and
  // a numbered layout are refused, not converted.
  test::expectReadFailures(std::initializer_list<test::ReadFailureCase>{
      {"a margin as a text of digits",
       [] {
         UpdateInvoiceSettingsDto::fromJson(Json{{"marginTopMm", "40"}});
       },
       "UpdateInvoiceSettingsDto", "marginTopMm"},
      {"a logo id that is a number",
       [] {
         UpdateInvoiceSettingsDto::fromJson(Json{{"brandLogoMediaIds", {"a", 1}}});
       },
       "UpdateInvoiceSettingsDto", "brandLogoMediaIds"},
      {"the watermark switch as text",
       [] {
         UpdateInvoiceSettingsDto::fromJson(Json{{"watermark", "yes"}});
       },
       "UpdateInvoiceSettingsDto", "watermark"},
      {"a layout as a number",
       [] {
         UpdateInvoiceSettingsDto::fromJson(Json{{"layout", 1}});
       },
       "UpdateInvoiceSettingsDto", "layout"},
  });
}

// Covers the tenant, its sales channel in the read and write types, and the AI settings.
TEST(TenantModels, ChannelsAiSettingsAndTheirTextForms) {
  test::expectRoundTrip<TenantDto>(kTenant);
  const auto tenant = TenantDto::fromJson(kTenant);
  EXPECT_FALSE(tenant.salesChannel.has_value());
  Json unlisted = kTenant;
  // A channel outside the list must not stop the tenant from being read; it becomes the catch-all.
  unlisted["salesChannel"] = "WHOLESALE";
  unlisted["posLeadStatus"] = "CONTACTED";
  EXPECT_TRUE(TenantDto::fromJson(unlisted).salesChannel->isUnknown());
  // Gives the listed channels in declaration order and leaves out the catch-all, which makes it
  // fit for offering choices.
  EXPECT_EQ(TenantDtoSalesChannel::valuesDefined(),
            (std::vector<TenantDtoSalesChannel>{TenantDtoSalesChannel::online, TenantDtoSalesChannel::shop,
                                                TenantDtoSalesChannel::both}));
  // The read and write channels are separate types, so the value is carried over through its JSON
  // text, here SHOP. The temporary string behind c_str lives until the end of this statement, long
  // enough for fromJson to read it.
  const auto carried = UpdateTenantDtoSalesChannel::fromJson(
      TenantDtoSalesChannel(TenantDtoSalesChannel::shop).toJson().get<std::string>().c_str());
  EXPECT_EQ(carried, UpdateTenantDtoSalesChannel::shop);
  // The text form lists the nine fields in order and prints null for unset ones, unlike toJson,
  // which leaves them out.
  EXPECT_EQ(UpdateTenantDto{.salesChannel = carried}.toString(),
            QStringLiteral("UpdateTenantDto(name: null, legalName: null, billingEmail: null, supportEmail: null, "
                           "phone: null, vatRegistrationNo: null, timezone: null, locale: null, salesChannel: SHOP)"));

  const auto bare = TenantAiSettingsDto::fromJson(Json{{"configured", false}});
  // One expression for five fields: it is false when none of them is set. With no provider
  // configured, the flag alone makes a valid answer.
  EXPECT_FALSE(bare.provider || bare.model || bare.keyLast4 || bare.verifiedAt || bare.updatedAt);
  test::expectRoundTrip<TenantAiSettingsDto>(Json::parse(R"({"configured": true, "provider": "gemini",
      "model": "gemini-2.0-flash", "keyLast4": "9f2a", "verifiedAt": "2025-03-01T08:00:00.000Z",
      "updatedAt": "2025-03-01T08:00:00.000Z"})"));
}

// Covers what a member and an invitation may lack, which odd values they keep, and which keys they
// cannot do without.
TEST(TeamModels, MembersAndInvitationsReadWhatTheyMayLack) {
  test::expectRoundTrip<MemberDto>(kMember);
  test::expectRoundTrip<InvitationCreatedDto>(kInvitation);
  Json odd = kMember;
  // Role and status are plain text when read, so unlisted ones keep their wording. The invite and
  // update requests use enumerations for the role instead.
  odd["role"] = "AUDITOR";
  odd["status"] = "ON_LEAVE";
  const auto member = MemberDto::fromJson(odd);
  EXPECT_EQ(member.role, QStringLiteral("AUDITOR"));
  EXPECT_EQ(member.status, QStringLiteral("ON_LEAVE"));
  EXPECT_FALSE(member.email || member.phone || member.firstName || member.lastName || member.lastAccessAt);
  // Counts the roles an invitation can carry without the catch-all. A new role in the model has to
  // be counted here too.
  EXPECT_EQ(InviteMemberDtoRole::valuesDefined().size(), 9u);
  EXPECT_EQ(UpdateMemberDtoRole::fromJson("ACCOUNTANT"), UpdateMemberDtoRole::accountant);

  // Each row spoils one key of a good member, so the failure can be traced to that key. The
  // permission lists are required: a missing one is an error and is not read as an empty list.
  test::expectSpoiledReadFailures<MemberDto>(
      kMember, {
                   {"no permissions", [](Json& j) { j.erase("permissions"); }, "MemberDto", "permissions"},
                   {"a denied permission that is a number", [](Json& j) { j["deniedPermissions"] = {1}; }, "MemberDto",
                    "deniedPermissions"},
                   {"no effective permissions", [](Json& j) { j.erase("effectivePermissions"); }, "MemberDto",
                    "effectivePermissions"},
                   {"a counter flag as text", [](Json& j) { j["posOnly"] = "no"; }, "MemberDto", "posOnly"},
               });
  // The role accepts unlisted texts but not null, since it is a required text.
  test::expectSpoiledReadFailures<InvitationCreatedDto>(
      kInvitation, {
                       {"no expiry", [](Json& j) { j.erase("expiresAt"); }, "InvitationCreatedDto", "expiresAt"},
                       {"a role that is null", [](Json& j) { j["role"] = nullptr; }, "InvitationCreatedDto", "role"},
                   });
}

// A failed read has to say where it went wrong. The cases cover missing keys, nulls, wrong types
// and texts that are not dates, over the store, tenant, SEO, AI and design models.
TEST(StoreModels, ReadFailuresNameTheModelAndKey) {
  // The date 2025-13-01 has the right look but a thirteenth month, so the shape alone is not
  // enough. The publication time is optional, yet a bad value in it is still a failure and is not
  // treated as absent.
  test::expectSpoiledReadFailures<StoreDto>(
      test::storeRecordJson(),
      {
          {"no logo display", [](Json& j) { j.erase("logoDisplay"); }, "StoreDto", "logoDisplay"},
          {"a null logo size", [](Json& j) { j["logoSize"] = nullptr; }, "StoreDto", "logoSize"},
          {"a locale that is a number",
           [](Json& j) {
             // The first locale is good, which shows that the elements after it are checked too.
             j["supportedLocales"] = {"bn", 1};
           },
           "StoreDto", "supportedLocales"},
          {"a creation time that is no date", [](Json& j) { j["createdAt"] = "2025-13-01"; }, "StoreDto", "createdAt"},
          {"a currency that is a number", [](Json& j) { j["currency"] = 1; }, "StoreDto", "currency"},
          {"a publication time that is no date", [](Json& j) { j["publishedAt"] = "soon"; }, "StoreDto", "publishedAt"},
      });
  // The same key fails both when it is missing and when it holds a number, with the same model and
  // key named.
  test::expectSpoiledReadFailures<TenantDto>(
      kTenant, {
                   {"no creation time", [](Json& j) { j.erase("createdAt"); }, "TenantDto", "createdAt"},
                   {"a creation time that is a number", [](Json& j) { j["createdAt"] = 1; }, "TenantDto", "createdAt"},
               });
  test::expectReadFailures(std::initializer_list<test::ReadFailureCase>{
      {"keywords that are text",
       [] {
         // A comma-separated text is not split into keywords; the field has to be a list.
         StoreSeoDto::fromJson(Json{{"keywords", "a,b"}});
       },
       "StoreSeoDto", "keywords"},
      {"AI settings without the flag", [] { TenantAiSettingsDto::fromJson(Json::object()); }, "TenantAiSettingsDto",
       "configured"},
      {"a design without its store", [] { InvoiceSettingsDto::fromJson(storeModelsWithout(kDesign, "store")); },
       "InvoiceSettingsDto", "store"},
      {"a margin as text",
       [] {
         // Works on a copy, since kDesign is a constant shared with the other design tests.
         Json j = kDesign;
         j["marginTopMm"] = "40";
         InvoiceSettingsDto::fromJson(j);
       },
       "InvoiceSettingsDto", "marginTopMm"},
  });
}

}  // namespace
}  // namespace ivrelt::api
