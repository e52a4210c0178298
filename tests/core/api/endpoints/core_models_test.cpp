// Sign-in, configuration and account models: the rules that callers lean on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/config.h"

namespace ivrelt::api {
namespace {

// One object is dumped twice, so the two texts differ only by the optional totpCode. While it is
// unset the key is left out, not written as null.
TEST(SignInModels, LoginWritesTheCodeOnlyWhenGivenAndMasksSecrets) {
  LoginDto login{.identifier = "a@b.c", .password = "hunter2"};
  EXPECT_EQ(login.toJson().dump(), R"({"identifier":"a@b.c","password":"hunter2"})");
  login.totpCode = "654321";
  EXPECT_EQ(login.toJson().dump(), R"({"identifier":"a@b.c","password":"hunter2","totpCode":"654321"})");
  // Masking applies to the text form only: toJson above still writes the real password, because
  // the service needs it. The identifier stays readable in both.
  EXPECT_EQ(login.toString(), QStringLiteral("LoginDto(identifier: a@b.c, password: ***, totpCode: ***)"));
}

// Each secret in the inputs contains the word SECRET in capitals, so a single substring search
// works for all the models. The search is case-sensitive, so field names such as pollSecret do not
// trip it. A new secret value added here must carry the same marker, or the search proves nothing
// for it.
TEST(SignInModels, NoTextFormShowsASecret) {
  Json sessionJson = Json::parse(R"({
      "accessToken": "AT-SECRET", "expiresIn": 900, "tokenType": "Bearer",
      "user": {"id": "u1", "status": "ACTIVE", "twoFactorEnabled": false, "emailVerified": true},
      "tenants": [], "refreshToken": "RT-SECRET", "refreshExpiresAt": "2030-01-01T00:00:00Z"})");
  const auto session = AppSessionDto::fromJson(sessionJson);
  // The codes are added after the plain session has been read, so one JSON object serves both
  // session types and only the setup session meets RC-SECRET.
  sessionJson["recoveryCodes"] = Json::array({"RC-SECRET"});
  const auto setupSession = AppTwoFactorSetupSessionDto::fromJson(sessionJson);
  // Models that are only sent are built in place, while those that come from the service are read
  // from JSON. A new model holding a secret needs an entry here to be covered by the loop below.
  const QString texts[] = {
      session.toString(),
      setupSession.toString(),
      AppTokensDto::fromJson(Json::parse(R"({"accessToken": "AT-SECRET", "expiresIn": 1, "tokenType": "Bearer",
                                             "refreshToken": "RT-SECRET", "refreshExpiresAt": "2030-01-01T00:00:00Z"})"))
          .toString(),
      AppRefreshDto{.refreshToken = "RT-SECRET"}.toString(),
      AppLogoutDto{.refreshToken = "RT-SECRET"}.toString(),
      VerifyOtpDto{.identifier = "x", .code = "OTP-SECRET", .totpCode = "TOTP-SECRET"}.toString(),
      TwoFactorVerifyDto{.challenge = "CH-SECRET", .code = "CODE-SECRET"}.toString(),
      TwoFactorChallengeDto{.challenge = "CH-SECRET"}.toString(),
      TwoFactorSetupStartDto{.challenge = "CH-SECRET", .method = TwoFactorMethod::totp}.toString(),
      TwoFactorSetupConfirmDto{.challenge = "CH-SECRET", .method = TwoFactorMethod::totp, .code = "CODE-SECRET"}
          .toString(),
      TwoFactorSetupStartResponseDto::fromJson(
          Json::parse(R"({"method": "TOTP", "secret": "ENROL-SECRET", "otpauthUrl": "otpauth://ENROL-SECRET"})"))
          .toString(),
      QrLoginCreateResponseDto::fromJson(
          Json::parse(R"({"id": "q", "qr": "QR", "pollSecret": "POLL-SECRET", "expiresIn": 60})"))
          .toString(),
      QrLoginPollDto{.id = "q", .pollSecret = "POLL-SECRET"}.toString(),
      ChangePasswordDto{.currentPassword = "PW-SECRET", .newPassword = "PW-SECRET"}.toString(),
      DisableTwoFactorDto{.password = "PW-SECRET"}.toString(),
      AppDeletionRequestDto{.password = "PW-SECRET"}.toString(),
      EnableTwoFactorDto{.code = "CODE-SECRET"}.toString(),
      TwoFactorSetupDto::fromJson(Json::parse(R"({"secret": "ENROL-SECRET", "otpauthUrl": "otpauth://ENROL-SECRET"})"))
          .toString(),
      RecoveryCodesDto::fromJson(Json::parse(R"({"recoveryCodes": ["RC-SECRET"]})")).toString(),
  };
  for (const auto& text : texts) {
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET"))) << text.toStdString();
    // Absence of the secret alone would also pass for an empty text or a dropped field. Requiring
    // the mask shows that the field was there and was hidden.
    EXPECT_TRUE(text.contains(QStringLiteral("***"))) << text.toStdString();
  }
}

TEST(SignInModels, TwoFactorMethodAndQrStatus) {
  EXPECT_EQ((TwoFactorSetupStartDto{.challenge = "c", .method = TwoFactorMethod::totp}.toJson().dump()),
            R"({"challenge":"c","method":"TOTP"})");
  // Matching is by exact spelling: "email" in lower case reads as unknown, while "EMAIL" is
  // recognised. Reading does not throw, so callers must check isUnknown before acting on the
  // method.
  EXPECT_TRUE(TwoFactorSetupStartResponseDto::fromJson(Json::parse(R"({"method": "email"})")).method.isUnknown());
  // A default-constructed method counts as unknown and has no text to send, so toJson throws
  // std::logic_error rather than putting a made-up value in the request.
  EXPECT_THROW((TwoFactorSetupStartDto{.challenge = "c", .method = TwoFactorMethod()}.toJson()), std::logic_error);

  // An approved status does not guarantee a session: the reply reads without one, so a caller has
  // to test session before using it.
  const auto approved = AppQrLoginPollResponseDto::fromJson(Json::parse(R"({"status": "APPROVED"})"));
  EXPECT_EQ(approved.status, QrLoginStatus::approved);
  EXPECT_FALSE(approved.session.has_value());
  EXPECT_TRUE(AppQrLoginPollResponseDto::fromJson(Json::parse(R"({"status": "LATER"})")).status.isUnknown());
}

// The refresh token is optional in this reply but its expiry is not, so code that stores tokens
// can count on refreshExpiresAt and must cope with refreshToken being empty.
TEST(SignInModels, TokensNeedTheRefreshExpiryEvenWithoutANewRefreshToken) {
  Json tokens = Json::parse(R"({"accessToken": "a", "expiresIn": 900, "tokenType": "Bearer",
                                "refreshExpiresAt": "2030-01-01T00:00:00Z"})");
  EXPECT_FALSE(AppTokensDto::fromJson(tokens).refreshToken.has_value());
  // The edits build up on one object. Here both refresh keys are missing; below, the token is put
  // back without its expiry, which shows that the expiry is required in either case.
  tokens.erase("refreshExpiresAt");
  EXPECT_THROW(AppTokensDto::fromJson(tokens), ModelReadError);
  tokens["refreshToken"] = "r";
  EXPECT_THROW(AppTokensDto::fromJson(tokens), ModelReadError);
}

// Unlike the token reply above, a full session must carry a refresh token. An empty tenants array
// is a valid list and reads as no shops.
TEST(SignInModels, ASessionWithoutShopsReadsAndOneWithoutATokenFails) {
  Json session = Json::parse(R"({
      "accessToken": "a", "expiresIn": 900, "tokenType": "Bearer",
      "user": {"id": "u1", "status": "ACTIVE", "twoFactorEnabled": false, "emailVerified": true},
      "tenants": [], "refreshToken": "r", "refreshExpiresAt": "2030-01-01T00:00:00Z"})");
  EXPECT_TRUE(AppSessionDto::fromJson(session).tenants.empty());
  // The setup session is read from the same JSON, which has no recoveryCodes, so the missing key
  // gives an empty optional and not a read error.
  EXPECT_FALSE(AppTwoFactorSetupSessionDto::fromJson(session).recoveryCodes.has_value());
  session.erase("refreshToken");
  EXPECT_THROW(AppSessionDto::fromJson(session), ModelReadError);
}

// The cached session keeps these two: what is written reads back equal and writes the same bytes.
TEST(SignInModels, StoredUserAndShopRoundTrip) {
  // The first user has just the required keys and the second adds the optional ones. The keys
  // stand in the order in which the model writes them, because the loop compares dumped text with
  // this input; changing the write order in the model breaks that comparison.
  const Json users[] = {
      Json::parse(R"({"id": "u1", "status": "ACTIVE", "twoFactorEnabled": false, "emailVerified": false})"),
      Json::parse(R"({"id": "u2", "status": "ACTIVE", "twoFactorEnabled": true, "emailVerified": true,
                      "email": "a@b.c", "phone": "+8801", "firstName": "Ann", "lastName": "Lee",
                      "emailTwoFactorEnabled": false, "passwordChangeRequired": true})"),
  };
  for (const auto& json : users) {
    const auto user = AuthenticatedUserDto::fromJson(json);
    // Going through dumped text and a fresh parse, not handing over the Json value directly,
    // covers the same path as a session written to storage and read again.
    const auto again = AuthenticatedUserDto::fromJson(Json::parse(user.toJson().dump()));
    EXPECT_EQ(again, user);
    EXPECT_EQ(again.toJson().dump(), user.toJson().dump());
    // The first two checks would still pass if a field were lost on the first read, since both
    // sides would lack it. Comparing with the source JSON catches that.
    EXPECT_EQ(user.toJson().dump(), json.dump());
  }
  const auto minimal = AuthenticatedUserDto::fromJson(users[0]);
  // None of these keys is in the first user, and the chain fails as soon as one of the three
  // fields tests as set.
  EXPECT_FALSE(minimal.email || minimal.firstName || minimal.passwordChangeRequired);

  const auto shop = TenantSummaryDto::fromJson(
      Json::parse(R"({"id": "t1", "slug": "dhaka", "name": "Dhaka", "role": "OWNER", "status": "ACTIVE"})"));
  EXPECT_EQ(TenantSummaryDto::fromJson(shop.toJson()), shop);
  EXPECT_EQ(TenantSummaryDto::fromJson(shop.toJson()).toJson().dump(), shop.toJson().dump());
}

// The blank maintenance text is deliberate input: it is still a string, so it must not make the
// read fail. The missing dashboardUrl and windowsSha256 come back as empty optionals.
TEST(ConfigModels, DownloadsAreRequiredTheDashboardIsNot) {
  Json config = Json::parse(R"({
      "minSupported": {"android": "1", "ios": "1", "windows": "1.2.0", "linux": "1"},
      "latest": {"android": "1", "ios": "1", "windows": "1.3.0", "linux": "1"},
      "maintenance": "  ", "pushEnabled": true,
      "downloads": {"windowsUrl": "https://x/setup.exe", "windowsSizeBytes": 1048576},
      "serverTime": "2026-03-01T10:00:00Z"})");
  const auto read = AppConfigDto::fromJson(config);
  EXPECT_EQ(read.latest.windows, QStringLiteral("1.3.0"));
  EXPECT_FALSE(read.dashboardUrl.has_value());
  EXPECT_EQ(read.downloads.windowsUrl, QStringLiteral("https://x/setup.exe"));
  EXPECT_FALSE(read.downloads.windowsSha256.has_value());

  for (const char* key : {"downloads", "serverTime", "pushEnabled"}) {
    // A fresh copy for each key keeps just one key missing at a time. Erasing from a shared object
    // would let the first gap cause the later failures too.
    Json missing = config;
    missing.erase(key);
    EXPECT_THROW(AppConfigDto::fromJson(missing), ModelReadError) << key;
  }
  Json badVersion = config;
  // A number is not turned into version text. The bad value sits one level down, in latest, yet
  // the whole configuration fails to read.
  badVersion["latest"]["windows"] = 13;
  EXPECT_THROW(AppConfigDto::fromJson(badVersion), ModelReadError);
}

// A status added by the service later must not stop the reply from being read, so ON_HOLD gives an
// unknown value and the dates and code around it still arrive.
TEST(AccountModels, UnknownEnumerationValuesReadButDoNotWrite) {
  const auto status = AppDeletionStatusDto::fromJson(Json::parse(
      R"({"status": "ON_HOLD", "requestedAt": "2026-01-01T00:00:00Z", "deadlineAt": "2026-01-31T00:00:00Z",
          "confirmationCode": "D-1"})"));
  EXPECT_TRUE(status.status.isUnknown());
  EXPECT_EQ(AppDeletionStatusDtoStatus(AppDeletionStatusDtoStatus::inProgress).toJson(), "IN_PROGRESS");
  // An unknown value can be printed for a log, but writing it as JSON throws, as the next check
  // shows.
  EXPECT_EQ(AppDeletionStatusDtoStatus().toString(), QStringLiteral("AppDeletionStatusDtoStatus.$unknown"));
  EXPECT_THROW(AppDeletionStatusDtoStatus().toJson(), std::logic_error);

  const auto account =
      ConnectedAccountDto::fromJson(Json::parse(R"({"provider": "APPLE", "configured": false, "connected": false})"));
  EXPECT_TRUE(account.provider.isUnknown());
}

TEST(AccountModels, SessionsTwoFactorStatusAndRequests) {
  Json session = Json::parse(
      R"({"id": "s1", "createdAt": "2026-01-01T00:00:00Z", "expiresAt": "2026-02-01T00:00:00Z", "current": false})");
  const auto read = SessionDto::fromJson(session);
  // A session that was never used has no lastUsedAt. The field reads as empty, and the key is left
  // out when written, so it does not become null on the way.
  EXPECT_FALSE(read.lastUsedAt.has_value());
  EXPECT_FALSE(read.toJson().contains("lastUsedAt"));
  session.erase("createdAt");
  EXPECT_THROW(SessionDto::fromJson(session), ModelReadError);

  // JSON may carry a whole number as 3.0. Both spellings read as the same count and the two models
  // compare equal.
  EXPECT_EQ(TwoFactorStatusDto::fromJson(Json::parse(R"({"enabled": true, "recoveryCodesRemaining": 3})")),
            TwoFactorStatusDto::fromJson(Json::parse(R"({"enabled": true, "recoveryCodesRemaining": 3.0})")));
  EXPECT_EQ(TwoFactorStatusDto::fromJson(Json::parse(R"({"enabled": true, "recoveryCodesRemaining": 1,
                                                         "method": "EMAIL"})"))
                .method,
            TwoFactorMethod::email);

  EXPECT_EQ(AppDeletionRequestDto{}.toJson().dump(), "{}");
  // Setting locale and timezone has no effect on the body: toJson writes the two names and leaves
  // the others out even when they hold values.
  EXPECT_EQ(
      (UpdateProfileDto{.firstName = "A", .lastName = "B", .locale = "bn", .timezone = "Asia/Dhaka"}.toJson().dump()),
      R"({"firstName":"A","lastName":"B"})");
}

// Equality of lists depends on position. The same two providers in swapped order make unequal
// models, so a reply that is merely reordered counts as a change.
TEST(AccountModels, ListsCompareInOrder) {
  const auto google = Json::parse(R"({"provider": "GOOGLE", "configured": true, "connected": true})");
  const auto facebook = Json::parse(R"({"provider": "FACEBOOK", "configured": true, "connected": false})");
  const auto one =
      ConnectedAccountsDto::fromJson(Json{{"hasPassword", true}, {"providers", Json::array({google, facebook})}});
  const auto other =
      ConnectedAccountsDto::fromJson(Json{{"hasPassword", true}, {"providers", Json::array({facebook, google})}});
  EXPECT_NE(one, other);
  EXPECT_EQ(one, ConnectedAccountsDto::fromJson(one.toJson()));
}

}  // namespace
}  // namespace ivrelt::api
