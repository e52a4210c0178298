// The core endpoints over the real HTTP client against the loopback fake service.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/common.h"
#include "core/api/generated/models/config.h"
#include "core/async/async.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using test::FakeAnswer;

// Runs the sign-in, session, profile, security and configuration calls through one table and then
// looks closer at how two answers read. Small builders make the answers that several rows share,
// and endpointCases joins them with the calls and the requests expected. The last two tests bypass
// the table and register their own answers: one reads a list and then an object in its place, the
// other leaves out a required key. They also differ in where the error is seen, as ApiProblem
// through apiCall and as ModelReadError on the bare client call.
Json userJson() {
  return Json::parse(R"({"id": "u1", "status": "ACTIVE", "twoFactorEnabled": false, "emailVerified": true})");
}
// The slug is derived from the id, so "t1" gives "s-t1" and two shops in one answer differ in
// both. The std::string is needed for the plus to join text, since two char pointers cannot be
// added.
Json coreEndpointsTenantJson(const char* id) {
  return Json{{"id", id}, {"slug", std::string("s-") + id}, {"name", "Shop"}, {"role", "OWNER"}, {"status", "ACTIVE"}};
}
// A full signed-in answer, shared by the password, one-time code, second factor and skip rows. The
// list of shops is empty, which is a valid value for it.
Json sessionJson() {
  Json j = Json::object();
  j["accessToken"] = "at";
  j["expiresIn"] = 900;
  j["tokenType"] = "Bearer";
  j["user"] = userJson();
  j["tenants"] = Json::array();
  j["refreshToken"] = "rt";
  j["refreshExpiresAt"] = "2030-01-01T00:00:00.000Z";
  return j;
}
Json coreEndpointsMessageJson() { return Json{{"message", "ok"}}; }

using test::drop;
using CoreEndpointsEndpointCase = test::EndpointCase<AppClient>;

// The bare client: no interceptor, so no idempotency key on any call.
class CoreEndpointsTest : public test::EndpointTableTest<AppClient> {
 protected:
  CoreEndpointsTest() : EndpointTableTest(test::KeyMinting::off) {}
};

// The rows keep their own copies of the answers and their lambdas capture nothing, so the table
// stays valid after the locals here are gone.
std::vector<CoreEndpointsEndpointCase> endpointCases() {
  Json access = Json::parse(R"({"tenantId": "t1", "role": "OWNER", "posOnly": false, "permissions": ["a"]})");
  Json status2fa = Json::parse(R"({"enabled": true, "recoveryCodesRemaining": 3})");
  Json setup2fa = Json::parse(R"({"secret": "S", "otpauthUrl": "otpauth://x"})");
  Json codes = Json::parse(R"({"recoveryCodes": ["c1", "c2"]})");
  Json identities = Json::parse(R"({"hasPassword": true, "providers": []})");
  // This answer is a bare JSON list, as is the one for shops; the other answers here are objects.
  Json sessions = Json::parse(
      R"([{"id": "s1", "createdAt": "2026-01-01T00:00:00Z", "expiresAt": "2026-02-01T00:00:00Z", "current": true}])");
  Json deletion = Json::parse(
      R"({"status": "PENDING", "requestedAt": "2026-01-01T00:00:00Z", "deadlineAt": "2026-01-31T00:00:00Z",
          "confirmationCode": "D-1"})");
  Json config = Json::parse(R"({
      "minSupported": {"android": "1.0.0", "ios": "1.0.0", "windows": "1.0.0", "linux": "1.0.0"},
      "latest": {"android": "1.1.0", "ios": "1.1.0", "windows": "1.1.0", "linux": "1.1.0"},
      "pushEnabled": false, "downloads": {}, "serverTime": "2026-01-01T00:00:00Z"})");
  // Confirming the setup answers with a session that also carries recovery codes. It is a copy, so
  // the plain session in the other rows stays without them.
  Json setupSession = sessionJson();
  setupSession["recoveryCodes"] = Json::array({"r1"});
  // There is no refreshToken here and the answer must still read. Compare the last test, whose
  // answer has that token but no refreshExpiresAt and must fail.
  Json tokens = Json::parse(R"({"accessToken": "a2", "expiresIn": 900, "tokenType": "Bearer",
                                "refreshExpiresAt": "2030-01-01T00:00:00Z"})");
  Json qr = Json::parse(R"({"id": "q1", "qr": "QR", "pollSecret": "p", "expiresIn": 120})");

  // Several rows pin down what a body leaves out. A login without a code has no totpCode key,
  // logout drops the push token and the profile update drops the locale although both are set,
  // while an empty last name is still sent as "". A POST that takes no model has an empty body,
  // whereas the deletion request with an empty model sends {}. The session id "a/b?c" is escaped
  // to a%2Fb%3Fc so that it stays one path segment.
  return {
      {"login", [](AppClient& c) { return drop(c.appAuthLogin({.identifier = "a@b.c", .password = "pw"})); }, "POST",
       "/api/v1/app/auth/login", "", R"({"identifier":"a@b.c","password":"pw"})", sessionJson()},
      {"login with code",
       [](AppClient& c) {
         // With the code set, the key joins the body after the password; the row above shows the
         // same call without it.
         return drop(c.appAuthLogin({.identifier = "a@b.c", .password = "pw", .totpCode = "123456"}));
       },
       "POST", "/api/v1/app/auth/login", "", R"({"identifier":"a@b.c","password":"pw","totpCode":"123456"})",
       sessionJson()},
      {"request otp", [](AppClient& c) { return drop(c.appAuthRequestOtp({.identifier = "+8801"})); }, "POST",
       "/api/v1/app/auth/otp/request", "", R"({"identifier":"+8801"})", coreEndpointsMessageJson()},
      {"verify otp", [](AppClient& c) { return drop(c.appAuthVerifyOtp({.identifier = "+8801", .code = "42"})); },
       "POST", "/api/v1/app/auth/otp/verify", "", R"({"identifier":"+8801","code":"42"})", sessionJson()},
      {"verify two factor",
       [](AppClient& c) { return drop(c.appAuthVerifyTwoFactor({.challenge = "ch", .code = "1"})); }, "POST",
       "/api/v1/app/auth/two-factor/verify", "", R"({"challenge":"ch","code":"1"})", sessionJson()},
      {"resend two factor", [](AppClient& c) { return drop(c.appAuthResendTwoFactor({.challenge = "ch"})); }, "POST",
       "/api/v1/app/auth/two-factor/resend", "", R"({"challenge":"ch"})", Json{{"resendAvailableInSeconds", 30}}},
      {"start setup",
       [](AppClient& c) {
         // The request asks for TOTP and the answer says EMAIL with a hint, so the answer's method
         // must be read from the reply and not assumed from the request.
         return drop(c.appAuthStartTwoFactorSetup({.challenge = "ch", .method = TwoFactorMethod::totp}));
       },
       "POST", "/api/v1/app/auth/two-factor/setup", "", R"({"challenge":"ch","method":"TOTP"})",
       Json{{"method", "EMAIL"}, {"emailHint", "a***@b.c"}}},
      {"confirm setup",
       [](AppClient& c) {
         // Here the method goes out as EMAIL, so the two setup rows cover both spellings used in
         // this table.
         return drop(
             c.appAuthConfirmTwoFactorSetup({.challenge = "ch", .method = TwoFactorMethod::email, .code = "9"}));
       },
       "POST", "/api/v1/app/auth/two-factor/setup/confirm", "", R"({"challenge":"ch","method":"EMAIL","code":"9"})",
       setupSession},
      {"skip setup", [](AppClient& c) { return drop(c.appAuthSkipTwoFactorSetup({.challenge = "ch"})); }, "POST",
       "/api/v1/app/auth/two-factor/skip", "", R"({"challenge":"ch"})", sessionJson()},
      {"create qr", [](AppClient& c) { return drop(c.appAuthCreateQrLogin()); }, "POST", "/api/v1/app/auth/qr", "", "",
       qr},
      {"poll qr", [](AppClient& c) { return drop(c.appAuthPollQrLogin({.id = "q1", .pollSecret = "p"})); }, "POST",
       "/api/v1/app/auth/qr/poll", "", R"({"id":"q1","pollSecret":"p"})", Json{{"status", "PENDING"}}},
      {"refresh", [](AppClient& c) { return drop(c.appAuthRefresh({.refreshToken = "rt"})); }, "POST",
       "/api/v1/app/auth/refresh", "", R"({"refreshToken":"rt"})", tokens},
      {"logout", [](AppClient& c) { return drop(c.appAuthLogout({.refreshToken = "rt", .pushToken = "push"})); },
       "POST", "/api/v1/app/auth/logout", "", R"({"refreshToken":"rt"})", coreEndpointsMessageJson()},
      {"config", [](AppClient& c) { return drop(c.appConfigCurrent()); }, "GET", "/api/v1/app/config", "", "", config},
      {"profile", [](AppClient& c) { return drop(c.appMeProfile()); }, "GET", "/api/v1/app/me", "", "", userJson()},
      {"update profile",
       [](AppClient& c) { return drop(c.appMeUpdate({.firstName = "A", .lastName = "", .locale = "bn"})); }, "PATCH",
       "/api/v1/app/me", "", R"({"firstName":"A","lastName":""})", userJson()},
      {"shops", [](AppClient& c) { return drop(c.appMeShops()); }, "GET", "/api/v1/app/me/shops", "", "",
       Json::array({coreEndpointsTenantJson("t1")})},
      {"access", [](AppClient& c) { return drop(c.appMeAccess()); }, "GET", "/api/v1/app/me/access", "", "", access},
      {"change password",
       [](AppClient& c) { return drop(c.appMeChangePassword({.currentPassword = "old", .newPassword = "new"})); },
       "POST", "/api/v1/app/me/password", "", R"({"currentPassword":"old","newPassword":"new"})",
       coreEndpointsMessageJson()},
      {"two factor status", [](AppClient& c) { return drop(c.appMeTwoFactorStatus()); }, "GET", "/api/v1/app/me/2fa",
       "", "", status2fa},
      {"setup two factor", [](AppClient& c) { return drop(c.appMeSetupTwoFactor()); }, "POST",
       "/api/v1/app/me/2fa/setup", "", "", setup2fa},
      {"enable two factor", [](AppClient& c) { return drop(c.appMeEnableTwoFactor({.code = "123456"})); }, "POST",
       "/api/v1/app/me/2fa/enable", "", R"({"code":"123456"})", codes},
      {"disable two factor", [](AppClient& c) { return drop(c.appMeDisableTwoFactor({.password = "pw"})); }, "POST",
       "/api/v1/app/me/2fa/disable", "", R"({"password":"pw"})", coreEndpointsMessageJson()},
      {"identities", [](AppClient& c) { return drop(c.appMeIdentities()); }, "GET", "/api/v1/app/me/identities", "", "",
       identities},
      {"sessions", [](AppClient& c) { return drop(c.appMeSessions()); }, "GET", "/api/v1/app/me/sessions", "", "",
       sessions},
      {"revoke session", [](AppClient& c) { return drop(c.appMeRevokeSession(QStringLiteral("a/b?c"))); }, "DELETE",
       "/api/v1/app/me/sessions/a%2Fb%3Fc", "", "", coreEndpointsMessageJson()},
      {"request deletion", [](AppClient& c) { return drop(c.appMeRequestDeletion({})); }, "POST",
       "/api/v1/app/me/deletion-request", "", "{}", deletion},
  };
}

TEST_F(CoreEndpointsTest, EachEndpointSendsItsMethodPathAndBodyAndReadsItsAnswer) { runTable(endpointCases()); }

TEST_F(CoreEndpointsTest, ShopsReadInOrderAndAnObjectEndsAsTheUnknownProblem) {
  // The answers are used in order: the first call gets the list of two shops, the second an object
  // with the list under data. The second has the shape of a paged reply, which this endpoint must
  // not accept.
  service.onSequence("GET", "/api/v1/app/me/shops",
                     {FakeAnswer::json(Json::array({coreEndpointsTenantJson("t1"), coreEndpointsTenantJson("t2")})),
                      FakeAnswer::json(Json{{"data", Json::array({coreEndpointsTenantJson("t1")})}})});
  const auto shops = test::run(client->appMeShops());
  // This must be an ASSERT: with fewer than two shops the lines below would index past the end.
  ASSERT_EQ(shops.size(), 2u);
  EXPECT_EQ(shops[0].id, QStringLiteral("t1"));
  EXPECT_EQ(shops[1].id, QStringLiteral("t2"));

  try {
    // The call goes through apiCall, which turns the failed read into an ApiProblem. The bare
    // client call in the next test lets the ModelReadError through.
    test::run(apiCall(client->appMeShops()));
    // Reached only when nothing was thrown. An exception of another type passes the handler below
    // and fails the test as well.
    FAIL() << "an object read as a list";
  } catch (const ApiProblem& problem) {
    // An answer of the wrong shape fits no more specific kind of problem, so callers get the
    // unknown one.
    EXPECT_EQ(problem.kind(), ApiProblemKind::unknown);
  }
}

TEST_F(CoreEndpointsTest, AnAnswerMissingARequiredKeyFailsTheCall) {
  // The missing key is refreshExpiresAt. The refreshToken that is present does not make up for it,
  // since the table's refresh row reads with the expiry and without the token.
  Json tokens = Json::parse(R"({"accessToken": "a2", "expiresIn": 900, "tokenType": "Bearer", "refreshToken": "r2"})");
  service.on("POST", "/api/v1/app/auth/refresh", FakeAnswer::json(tokens));
  // The service answers with a normal reply, so the failure comes from reading the body and not
  // from the transport.
  EXPECT_THROW(test::run(client->appAuthRefresh({.refreshToken = "rt"})), ModelReadError);
}

}  // namespace
}  // namespace ivrelt::api
