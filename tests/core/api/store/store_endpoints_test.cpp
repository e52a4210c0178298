// The store, its settings, the tenant, the AI provider settings and the team over real HTTP.
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/media.h"
#include "core/api/generated/models/store.h"
#include "core/api/generated/models/store_team.h"
#include "core/api/generated/models/store_tenant.h"
#include "support/endpoint_table.h"
#include "support/store_record.h"

namespace ivrelt::api {
namespace {

using test::drop;

// The answer for the SEO rows. It holds a title and nothing else, so those rows also show that the
// SEO model reads with its other keys absent.
Json seoJson() { return Json{{"title", "Corner Store"}}; }
// A tenant answer with a sales channel set. It is also the good record that the unreadable-answer
// test copies and spoils by overwriting createdAt.
Json tenantJson() {
  return Json::parse(R"({"id": "s-1", "slug": "corner", "name": "Corner Store", "status": "ACTIVE",
      "country": "BD", "currency": "BDT", "timezone": "Asia/Dhaka", "createdAt": "2025-01-01T00:00:00.000Z",
      "salesChannel": "BOTH"})");
}
// A masked view of the AI settings: the answer carries keyLast4, while the full key appears just
// in the PUT request body further down.
Json aiJson() { return Json{{"configured", true}, {"provider", "gemini"}, {"keyLast4", "9f2a"}}; }
// One team member with the optional email, phone, name and last-access keys left out. The member
// list row wraps it in an array, and the unreadable-answer test pairs it with a plain text to
// spoil that list.
Json memberJson() {
  return Json::parse(R"({"id": "m-1", "userId": "u-1", "role": "MANAGER", "status": "ACTIVE", "permissions": [],
      "deniedPermissions": [], "effectivePermissions": ["orders.read"], "posOnly": false,
      "createdAt": "2025-01-01T00:00:00.000Z"})");
}
// The answer to both an invite and a resend. Its posOnly is true even for the row that sends no
// posOnly, because the rows check the request text and that the answer reads, not that the two
// agree.
Json invitationJson() {
  return Json::parse(R"({"id": "i-1", "email": "rina@example.com", "role": "CASHIER", "posOnly": true,
      "expiresAt": "2025-01-08T00:00:00.000Z", "createdAt": "2025-01-01T00:00:00.000Z"})");
}
// The plain message object that answers removing a member and revoking an invitation, which return
// no record.
Json storeEndpointsMessageJson() { return Json{{"message", "Done"}}; }

// The fixture base supplies what the tests below use without declaring it: runTable,
// expectUnreadable, sentKeys, and the service, client and http members.
class StoreEndpointsTest : public test::EndpointTableTest<AppClient> {};

// Covers reading the store record and the writes around it: details, branding, status, SEO and
// settings. The writes answer with the whole store record, except the SEO ones, which answer with
// the SEO record.
TEST_F(StoreEndpointsTest, StoreRecordAndItsWrites) {
  const Json store = test::storeRecordJson();
  // A row gives its name, the call, the expected method and path, an empty text, the expected body
  // text and the answer to serve. Bodies are compared as text, so key order and the absence of
  // unset keys both count. GET rows expect an empty body.
  runTable({
      {"the record", [](AppClient& c) { return drop(c.appOnboardingStore()); }, "GET", "/api/v1/app/store", "", "",
       store},
      {"details with only a name", [](AppClient& c) { return drop(c.appOnboardingUpdateStore({.name = "Corner"})); },
       "POST", "/api/v1/app/store", "", R"({"name":"Corner"})", store},
      {"details as the General tab sends them",
       [](AppClient& c) {
         // Leaving out unset members applies inside nested objects too: the address is given line1
         // and city, and the expected body holds just those two keys, with no nulls for the other
         // address parts. The designated initializers must follow the declaration order of the
         // struct or the code does not compile.
         return drop(c.appOnboardingUpdateStore({.tagline = "Fresh every day",
                                                 .contactPhone = "01700000000",
                                                 .address = StoreAddressDto{.line1 = "12 Lake Road", .city = "Dhaka"},
                                                 .closedMessage = "Back at nine"}));
       },
       "POST", "/api/v1/app/store", "",
       R"({"tagline":"Fresh every day","contactPhone":"01700000000",)"
       R"("address":{"line1":"12 Lake Road","city":"Dhaka"},"closedMessage":"Back at nine"})",
       store},
      {"branding: a new logo and the whole set of links",
       [](AppClient& c) {
         // The links travel as one map, so a caller that changes one link has to pass the others
         // with it. The expected text also fixes their order: facebook, then x, as inserted.
         return drop(c.appOnboardingUpdateBranding(
             {.logoMediaId = "med-1", .socialLinks = JsonMap<QString>{{"facebook", "corner"}, {"x", "@corner"}}}));
       },
       "POST", "/api/v1/app/store/branding", "",
       R"({"logoMediaId":"med-1","socialLinks":{"facebook":"corner","x":"@corner"}})", store},
      {"close",
       [](AppClient& c) { return drop(c.appStoreAdminStoreStatus({.status = UpdateStoreStatusDtoStatus::closed})); },
       "POST", "/api/v1/app/store/status", "", R"({"status":"CLOSED"})", store},
      {"open",
       [](AppClient& c) { return drop(c.appStoreAdminStoreStatus({.status = UpdateStoreStatusDtoStatus::active})); },
       "POST", "/api/v1/app/store/status", "", R"({"status":"ACTIVE"})", store},
      {"search-engine record", [](AppClient& c) { return drop(c.appStoreAdminStoreSeo()); }, "GET",
       "/api/v1/app/store/seo", "", "", seoJson()},
      {"a new sharing image alone",
       [](AppClient& c) { return drop(c.appOnboardingUpdateSeo({.ogImageMediaId = "med-2"})); }, "POST",
       "/api/v1/app/store/seo", "", R"({"ogImageMediaId":"med-2"})", seoJson()},
      {"the three keys the client fills, in order",
       [](AppClient& c) {
         // The order in the expected body is the model's own: title, description, ogImageMediaId.
         // The row above sends the image alone, which shows that the two texts are not filled in
         // with null or empty values when left out.
         return drop(c.appOnboardingUpdateSeo({.title = "Corner", .description = "Groceries", .ogImageMediaId = "m"}));
       },
       "POST", "/api/v1/app/store/seo", "", R"({"title":"Corner","description":"Groceries","ogImageMediaId":"m"})",
       seoJson()},
      {"cash on delivery alone", [](AppClient& c) { return drop(c.appStoreAdminStoreSettings({.codEnabled = true})); },
       "POST", "/api/v1/app/store/settings", "", R"({"codEnabled":true})", store},
  });
}

// Sets all thirty members of the settings write at once, so a key that is renamed, dropped or
// moved changes the body text and fails the test. Adding a setting to the model means adding it
// here, in the same position as in the struct.
TEST_F(StoreEndpointsTest, AllThirtySettingsGoInTheirDeclaredOrder) {
  // The values are chosen to catch wrong omissions and number forms. The false switches and the
  // minimum order value of 0 must still be sent, because being set is what counts, not being
  // non-zero. Whole numbers use int64 so that 40 is written as 40, while 80.5 and 12.5 keep their
  // fractions.
  const UpdateStoreSettingsDto all{
      .defaultSaleMode = UpdateStoreSettingsDtoDefaultSaleMode::inquiry,
      .cartButtonLabel = CartButtonLabel::orderNow,
      .campaign =
          CampaignSettingDto{
              .pack = CampaignSettingDtoPack::value1111, .startsAt = "2025-11-10", .endsAt = "2025-11-12"},
      .codEnabled = true,
      .orderNotesEnabled = false,
      .fraudShieldEnabled = true,
      .purchaseSignal = UpdateStoreSettingsDtoPurchaseSignal::onDelivered,
      .codConfirmation = UpdateStoreSettingsDtoCodConfirmation::call,
      .fraudReviewThreshold = JsonNumber(std::int64_t{40}),
      .fraudBlockThreshold = JsonNumber(80.5),
      .checkoutEmailOtpEnabled = false,
      .fraudMessageLocale = UpdateStoreSettingsDtoFraudMessageLocale::bn,
      .duplicateDetectionEnabled = true,
      .freeShippingOver = JsonNumber(std::int64_t{2000}),
      .flatShippingRate = JsonNumber(std::int64_t{120}),
      .insideDhakaRate = JsonNumber(std::int64_t{60}),
      .codFee = JsonNumber(12.5),
      .shippingZones =
          std::vector<DeliveryZoneDto>{
              {.name = "Chattogram", .areas = {"Agrabad", "Halishahar"}, .rate = JsonNumber(std::int64_t{100})}},
      .taxRatePercent = JsonNumber(std::int64_t{5}),
      .pricesIncludeTax = true,
      .guestCheckout = true,
      .minimumOrderValue = JsonNumber(std::int64_t{0}),
      .messengerAutoReplyConfidence = JsonNumber(0.8),
      .messengerHandoffConfidence = JsonNumber(0.4),
      .trackingExcludeIps = std::vector<QString>{"10.0.0.1"},
      .contactDockPhone = true,
      .contactDockWhatsapp = false,
      .contactDockMessenger = true,
      .contactDockMessengerId = "cornerstore",
      .contactDockWhatsappText = "Hello",
  };
  // The lambda captures the settings by value, so the row holds its own copy. The expected body is
  // one text split over adjacent raw literals, which the compiler joins without separators; a
  // comma lost at a seam would break the comparison. Enumeration members appear as their JSON
  // texts, for example value1111 as 11-11 and orderNow as ORDER_NOW.
  runTable({
      {"every key", [all](AppClient& c) { return drop(c.appStoreAdminStoreSettings(all)); }, "POST",
       "/api/v1/app/store/settings", "",
       R"({"defaultSaleMode":"INQUIRY","cartButtonLabel":"ORDER_NOW",)"
       R"("campaign":{"pack":"11-11","startsAt":"2025-11-10","endsAt":"2025-11-12"},"codEnabled":true,)"
       R"("orderNotesEnabled":false,"fraudShieldEnabled":true,"purchaseSignal":"ON_DELIVERED",)"
       R"("codConfirmation":"CALL","fraudReviewThreshold":40,"fraudBlockThreshold":80.5,)"
       R"("checkoutEmailOtpEnabled":false,"fraudMessageLocale":"bn","duplicateDetectionEnabled":true,)"
       R"("freeShippingOver":2000,"flatShippingRate":120,"insideDhakaRate":60,"codFee":12.5,)"
       R"("shippingZones":[{"name":"Chattogram","areas":["Agrabad","Halishahar"],"rate":100}],)"
       R"("taxRatePercent":5,"pricesIncludeTax":true,"guestCheckout":true,"minimumOrderValue":0,)"
       R"("messengerAutoReplyConfidence":0.8,"messengerHandoffConfidence":0.4,"trackingExcludeIps":["10.0.0.1"],)"
       R"("contactDockPhone":true,"contactDockWhatsapp":false,"contactDockMessenger":true,)"
       R"("contactDockMessengerId":"cornerstore","contactDockWhatsappText":"Hello"})",
       test::storeRecordJson()},
  });
}

// Covers the tenant and the AI provider settings. The AI write uses PUT, unlike the POST of the
// tenant and store writes, and the removal is the one call in these tables not wrapped in drop,
// since its answer has no body to read.
TEST_F(StoreEndpointsTest, TenantAndAiProviderSettings) {
  // In the two AI writes the caller sets no provider, yet the body ends with provider gemini, so
  // the model supplies it. Without a new key the apiKey key is absent altogether rather than null
  // or empty; with one, it stands between model and provider.
  runTable({
      {"tenant", [](AppClient& c) { return drop(c.appStoreAdminTenant()); }, "GET", "/api/v1/app/tenant", "", "",
       tenantJson()},
      {"sales channel alone",
       [](AppClient& c) {
         // One set member gives a body of one key, so the tenant's name, time zone and other
         // details are not part of the request.
         return drop(c.appStoreAdminUpdateTenant({.salesChannel = UpdateTenantDtoSalesChannel::both}));
       },
       "POST", "/api/v1/app/tenant", "", R"({"salesChannel":"BOTH"})", tenantJson()},
      {"AI settings", [](AppClient& c) { return drop(c.appStoreAiGet()); }, "GET", "/api/v1/app/store/ai", "", "",
       aiJson()},
      {"a new model, the stored key kept",
       [](AppClient& c) { return drop(c.appStoreAiUpdate({.model = "gemini-2.0-flash"})); }, "PUT",
       "/api/v1/app/store/ai", "", R"({"model":"gemini-2.0-flash","provider":"gemini"})", aiJson()},
      {"a new key between model and provider",
       [](AppClient& c) { return drop(c.appStoreAiUpdate({.model = "gemini-2.0-flash", .apiKey = "AIza-typed"})); },
       "PUT", "/api/v1/app/store/ai", "", R"({"model":"gemini-2.0-flash","apiKey":"AIza-typed","provider":"gemini"})",
       aiJson()},
      {"remove, an answer without a body", [](AppClient& c) { return c.appStoreAiRemove(); }, "DELETE",
       "/api/v1/app/store/ai", "", "", test::FakeAnswer::empty()},
      {"test the key without a body", [](AppClient& c) { return drop(c.appStoreAiTest()); }, "POST",
       "/api/v1/app/store/ai/test", "", "", aiJson()},
  });
}

// Covers the member and invitation calls, plus one media lookup that shares the same concern: ids
// placed in a path must be percent-encoded.
TEST_F(StoreEndpointsTest, TeamMembersAndInvitations) {
  // Ids with reserved characters must stay one path segment. A slash becomes %2F and a question
  // mark %3F, so i/1?x is sent as i%2F1%3Fx. Left raw, the slash would start a new segment and the
  // question mark would start the query, and the request would reach a different address.
  runTable({
      {"members", [](AppClient& c) { return drop(c.appTeamMembers()); }, "GET", "/api/v1/app/team/members", "", "",
       Json::array({memberJson()})},
      {"invitations", [](AppClient& c) { return drop(c.appTeamInvitations()); }, "GET", "/api/v1/app/team/invitations",
       "", "", Json::array()},
      {"invite without the counter limit: no posOnly key at all",
       [](AppClient& c) {
         // With posOnly unset the key is missing from the body. Sending false instead would be a
         // different request, and the text comparison would catch it.
         return drop(c.appTeamInvite({.email = "rina@example.com", .role = InviteMemberDtoRole::inventoryManager}));
       },
       "POST", "/api/v1/app/team/invitations", "", R"({"email":"rina@example.com","role":"INVENTORY_MANAGER"})",
       invitationJson()},
      {"invite limited to the counter",
       [](AppClient& c) {
         // Same call with the flag set: posOnly now follows role in the body, matching the order
         // of the members in the initializer.
         return drop(
             c.appTeamInvite({.email = "rina@example.com", .role = InviteMemberDtoRole::cashier, .posOnly = true}));
       },
       "POST", "/api/v1/app/team/invitations", "", R"({"email":"rina@example.com","role":"CASHIER","posOnly":true})",
       invitationJson()},
      {"a new role, the change before the id",
       [](AppClient& c) { return drop(c.appTeamUpdateMember({.role = UpdateMemberDtoRole::manager}, "m-1")); }, "POST",
       "/api/v1/app/team/members/m-1", "", R"({"role":"MANAGER"})", memberJson()},
      {"the counter limit on", [](AppClient& c) { return drop(c.appTeamUpdateMember({.posOnly = true}, "m/1")); },
       "POST", "/api/v1/app/team/members/m%2F1", "", R"({"posOnly":true})", memberJson()},
      {"remove a member whose id holds a slash", [](AppClient& c) { return drop(c.appTeamRemoveMember("m/1")); },
       "DELETE", "/api/v1/app/team/members/m%2F1", "", "", storeEndpointsMessageJson()},
      {"revoke", [](AppClient& c) { return drop(c.appTeamRevokeInvitation("i/1?x")); }, "DELETE",
       "/api/v1/app/team/invitations/i%2F1%3Fx", "", "", storeEndpointsMessageJson()},
      {"resend without a body", [](AppClient& c) { return drop(c.appTeamResendInvitation("i/1")); }, "POST",
       "/api/v1/app/team/invitations/i%2F1/resend", "", "", invitationJson()},
      {"a medium by an id holding a slash", [](AppClient& c) { return drop(c.appCatalogAdminMediaItem("med/1")); },
       "GET", "/api/v1/app/media/med%2F1", "", "",
       Json::parse(R"({"id": "med/1", "key": "k", "mimeType": "image/png", "size": 10, "status": "READY",
           "createdAt": "2025-01-01T00:00:00.000Z"})")},
  });
}

// A change map that clears a key is checked by the request model and sent as it is, null kept,
// through the main client; the answer reads as the store record.
TEST_F(StoreEndpointsTest, AChangeThatClearsAKeyGoesRawWithItsNull) {
  // The test registers the answer itself instead of using runTable, because the request below is
  // built by hand and not by a method of the client.
  service.on("POST", "/api/v1/app/store/settings", test::FakeAnswer::json(test::storeRecordJson()));
  const Json change = Json::parse(R"({"insideDhakaRate": null, "codFee": 0})");
  // The typed model is used here as a check on the values. Its result is not what gets sent.
  const UpdateStoreSettingsDto checked = UpdateStoreSettingsDto::fromJson(change);
  // A null reads as an unset member, the same state as a key that was absent, so the model cannot
  // tell "clear this rate" from "leave it alone".
  EXPECT_FALSE(checked.insideDhakaRate.has_value());
  EXPECT_EQ(checked.toJson().dump(), R"({"codFee":0})") << "the typed write would lose the null";

  // The change object itself becomes the body, which keeps insideDhakaRate as null. The codFee of
  // 0 survives on either path, since zero is a set value.
  net::RequestOptions options = detail::requestOptions("POST", QStringLiteral("/api/v1/app/store/settings"), {});
  options.body = change;
  const net::HttpResponse response = test::run(http->fetch(std::move(options)));
  // The reply goes through responseObject and then the model's reader, so a raw write still ends
  // in a typed record. The type name is passed along with the response.
  const StoreDto store = StoreDto::fromJson(detail::responseObject(response, StoreDto::kApiTypeName));
  EXPECT_EQ(store.name, QStringLiteral("Corner Store"));
  // An assertion and not an expectation: it ends the test here if nothing was sent, before the
  // next line reads the first request.
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body, R"({"insideDhakaRate":null,"codFee":0})");
  // Compares the whole list, so a missing key or a second one fails as well.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"fresh-1"}));
}

// The invoice design always sends its 27 keys, nulls included, and reads the design back.
TEST_F(StoreEndpointsTest, TheInvoiceDesignSendsAllItsKeysWithTheirNulls) {
  // The answer has a different shape from the request: it carries brandLogos and a store object,
  // where the request carries media ids such as brandLogoMediaIds and watermarkMediaId.
  const Json design = Json::parse(R"({"layout": "DIGITAL_PAD", "watermark": true, "brandLogos": [],
      "marginTopMm": 40, "marginBottomMm": 25.5, "marginLeftMm": 10, "marginRightMm": 10,
      "showAmountInWords": true, "showDueSummary": false, "showSignatures": true, "policyEnabled": false,
      "policyPlacement": "FOOTER", "applyToPos": true, "applyToOnline": false, "store": {"name": "Corner Store"}})");
  service.on("PATCH", "/api/v1/app/invoice-settings", test::FakeAnswer::json(design));
  // Eight of these keys are null. A typed write that leaves out unset members would drop them and
  // send 19 keys instead of 27.
  const Json body = Json::parse(R"({"layout": "DIGITAL_PAD", "tagline": null, "email": "hi@corner.test",
      "website": null, "fax": null, "accentColor": "#1f3a5f", "watermark": true, "watermarkMediaId": null,
      "brandLogoMediaIds": [], "footerText": "Lake Road, Dhaka", "marginTopMm": 40, "marginBottomMm": 25.5,
      "marginLeftMm": 10, "marginRightMm": 10, "showAmountInWords": true, "showDueSummary": false,
      "showSignatures": true, "signatureMediaId": null, "signatoryLabel": "Manager", "receiverLabel": "Customer",
      "policyEnabled": false, "policyTitle": null, "policyHtml": null, "policyPlacement": "FOOTER",
      "thermalPolicy": null, "applyToPos": true, "applyToOnline": false})");
  // Guards the fixture itself: a key lost or added while editing the literal above stops the test
  // before the comparison could pass with the wrong set.
  ASSERT_EQ(body.size(), 27u);
  const UpdateInvoiceSettingsDto checked = UpdateInvoiceSettingsDto::fromJson(body);
  // The null reads as unset and then disappears from the typed JSON, which is why the checked
  // model is not used as the body.
  EXPECT_FALSE(checked.signatureMediaId.has_value());
  EXPECT_FALSE(checked.toJson().contains("signatureMediaId"));

  // Same hand-built route as the settings change above, but with PATCH.
  net::RequestOptions options = detail::requestOptions("PATCH", QStringLiteral("/api/v1/app/invoice-settings"), {});
  options.body = body;
  const net::HttpResponse response = test::run(http->fetch(std::move(options)));
  const auto saved = InvoiceSettingsDto::fromJson(detail::responseObject(response, InvoiceSettingsDto::kApiTypeName));
  EXPECT_EQ(saved.layout, InvoiceSettingsDtoLayout::digitalPad);
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].body, body.dump()) << "the object itself, keys in order, nulls kept";
}

// Here the service does answer, but with something the model cannot read. The call must then fail
// as a whole and not hand back a partly filled record.
TEST_F(StoreEndpointsTest, AnswersThatDoNotReadFailAsTheUnknownProblem) {
  Json noDisplay = test::storeRecordJson();
  // The record must contain logoDisplay. The table below tries it missing, as here, and also
  // present but null.
  noDisplay.erase("logoDisplay");
  Json badTenant = tenantJson();
  // Still a text, so the type is right and the failure comes from reading it as a date.
  badTenant["createdAt"] = "yesterday";
  // These rows put the method, path and answer before the call. One bad element fails the whole
  // member list instead of being skipped, an empty answer does not pass where a record is due, and
  // an array does not pass where an object is due.
  expectUnreadable({
      {"a details write answered without logoDisplay", "POST", "/api/v1/app/store", noDisplay,
       [](AppClient& c) { return drop(c.appOnboardingUpdateStore({.name = "Corner"})); }},
      {"a record with a null logoDisplay", "GET", "/api/v1/app/store",
       test::storeRecordJson({{"logoDisplay", nullptr}}), [](AppClient& c) { return drop(c.appOnboardingStore()); }},
      {"a tenant whose createdAt is no date", "GET", "/api/v1/app/tenant", badTenant,
       [](AppClient& c) { return drop(c.appStoreAdminTenant()); }},
      {"a member list holding a text", "GET", "/api/v1/app/team/members", Json::array({memberJson(), "m-2"}),
       [](AppClient& c) { return drop(c.appTeamMembers()); }},
      {"a resend answered without a body", "POST", "/api/v1/app/team/invitations/i-1/resend", test::FakeAnswer::empty(),
       [](AppClient& c) { return drop(c.appTeamResendInvitation("i-1")); }},
      {"an AI test answered with an array", "POST", "/api/v1/app/store/ai/test", Json::array(),
       [](AppClient& c) { return drop(c.appStoreAiTest()); }},
  });
}

// A value this client does not list is never sent: the call fails before any request.
TEST_F(StoreEndpointsTest, ACatchAllInABodyFailsBeforeAnythingIsSent) {
  // Reading accepts a text outside the list and turns it into the catch-all, so fromJson raises no
  // error here. The refusal comes later, when the value has to be written as JSON.
  const auto unknownSaleMode = UpdateStoreSettingsDto::fromJson(Json{{"defaultSaleMode", "ARCHIVED"}});
  ASSERT_TRUE(unknownSaleMode.defaultSaleMode->isUnknown()) << "the check passes it";
  EXPECT_THROW(test::run(drop(client->appStoreAdminStoreSettings(unknownSaleMode))), std::logic_error);
  // The catch-all can also be named directly in code, without passing through fromJson, and is
  // refused in the same way.
  EXPECT_THROW(test::run(drop(client->appTeamInvite({.email = "a@b.test", .role = InviteMemberDtoRole::Unknown}))),
               std::logic_error);
  EXPECT_THROW(
      test::run(drop(client->appOnboardingUpdateBranding(UpdateBrandingDto::fromJson(Json{{"logoSize", "HUGE"}})))),
      std::logic_error);
  // One check for the three calls above: none of them reached the service.
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace ivrelt::api
