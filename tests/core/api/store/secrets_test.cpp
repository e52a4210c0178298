// No password, key, code, token or credential shows in a model's text form, and none in a read
// error: neither in its text nor in the JSON it carries for the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/payments.h"
#include "core/api/generated/models/shipping.h"
#include "core/api/generated/models/store_tenant.h"

namespace ivrelt::api {
namespace {

// One distinctive value is used for each secret, so a single search finds a leak whichever field
// it comes from.
constexpr char kSecret[] = "S3CRET-VALUE";
const QString kSecretText = QString::fromLatin1(kSecret);

// The text is produced by a function, so each toString() runs inside the loop under its case name,
// not while the table is being built.
struct TextFormCase {
  const char* name;
  std::function<QString()> text;
};

TEST(Secrets, NeverShowInATextForm) {
  const QString s = kSecretText;
  // Two entries, so masking the first credential alone is not enough. The payment and courier
  // cases below share this map.
  const JsonMap<QString> credentials{{"appSecret", s}, {"password", s}};
  const TextFormCase cases[] = {
      {"AI key", [&] { return UpdateTenantAiSettingsDto{.model = "gemini-2.0-flash", .apiKey = s}.toString(); }},
      {"sign-in", [&] { return LoginDto{.identifier = "a@b.test", .password = s, .totpCode = s}.toString(); }},
      {"one-time code", [&] { return VerifyOtpDto{.identifier = "a", .code = s, .totpCode = s}.toString(); }},
      {"password change", [&] { return ChangePasswordDto{.currentPassword = s, .newPassword = s}.toString(); }},
      {"two-factor code", [&] { return EnableTwoFactorDto{.code = s}.toString(); }},
      {"two-factor off", [&] { return DisableTwoFactorDto{.password = s}.toString(); }},
      {"deletion", [&] { return AppDeletionRequestDto{.password = s}.toString(); }},
      {"two-factor set-up", [&] { return TwoFactorSetupDto{.secret = s, .otpauthUrl = "otpauth://" + s}.toString(); }},
      {"recovery codes",
       [&] {
         // A list of secrets must be masked too, whichever entry a value sits in.
         return RecoveryCodesDto{.recoveryCodes = {s, s}}.toString();
       }},
      {"session tokens",
       [&] {
         return AppTokensDto{.accessToken = s, .tokenType = "Bearer", .refreshToken = s, .refreshExpiresAt = {}}
             .toString();
       }},
      {"refresh", [&] { return AppRefreshDto{.refreshToken = s}.toString(); }},
      {"sign-out", [&] { return AppLogoutDto{.refreshToken = s, .pushToken = s}.toString(); }},
      {"two-factor verify", [&] { return TwoFactorVerifyDto{.challenge = s, .code = s}.toString(); }},
      {"QR poll", [&] { return QrLoginPollDto{.id = "q", .pollSecret = s}.toString(); }},
      {"payment connection",
       [&] {
         return CreatePaymentConnectionDto{.provider = CreatePaymentConnectionDtoProvider::bkash,
                                           .credentials = credentials,
                                           .sandbox = false,
                                           .settings = AnyJson(Json::object())}
             .toString();
       }},
      {"payment connection change", [&] { return UpdatePaymentConnectionDto{.credentials = credentials}.toString(); }},
      {"courier connection",
       [&] {
         return CreateCourierConnectionDto{.provider = CreateCourierConnectionDtoProvider::pathao,
                                           .credentials = credentials}
             .toString();
       }},
      {"courier connection change", [&] { return UpdateCourierConnectionDto{.credentials = credentials}.toString(); }},
      {"courier webhook secret",
       [&] { return CourierWebhookSecretDto{.secret = s, .url = "https://x.test", .instructions = "i"}.toString(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = c.text();
    // Both checks are needed. Without the second, a text form that drops the field would pass;
    // without the first, one that masks the password but prints the code beside it would pass.
    EXPECT_FALSE(text.contains(kSecretText)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("***"))) << text.toStdString();
  }
}

// A row must make its model's read fail while the secret is present. Some do so with a value of
// the wrong type, others by leaving out a required key such as refreshExpiresAt or url.
struct ReadErrorCase {
  const char* name;
  Json json;  // holds kSecret under its secret keys and one value of the wrong type
  std::function<void(const Json&)> read;
};

TEST(Secrets, NeverShowInAReadError) {
  const Json s = kSecret;
  // The recovery codes row puts the bad entry in the same list as a secret, so an error that
  // quotes the list around the number would leak. In the other rows the secret sits under its own
  // key, and the JSON carried by the error must hide it there.
  const ReadErrorCase cases[] = {
      {"session without its expiry",
       Json{{"accessToken", s}, {"expiresIn", 900}, {"tokenType", "Bearer"}, {"refreshToken", s}},
       [](const Json& j) { AppSessionDto::fromJson(j); }},
      {"tokens with a bad time",
       Json{{"accessToken", s},
            {"expiresIn", 900},
            {"tokenType", "Bearer"},
            {"refreshToken", s},
            {"refreshExpiresAt", "later"}},
       [](const Json& j) { AppTokensDto::fromJson(j); }},
      {"two-factor set-up with a bad hint",
       Json{{"method", "TOTP"}, {"secret", s}, {"otpauthUrl", s}, {"emailHint", 5}},
       [](const Json& j) { TwoFactorSetupStartResponseDto::fromJson(j); }},
      {"account two-factor set-up without its URL", Json{{"secret", s}, {"otpauthUrl", 7}},
       [](const Json& j) { TwoFactorSetupDto::fromJson(j); }},
      {"recovery codes holding a number", Json{{"recoveryCodes", {kSecret, 1}}},
       [](const Json& j) { RecoveryCodesDto::fromJson(j); }},
      {"QR login without its expiry", Json{{"id", "q"}, {"qr", "x"}, {"pollSecret", s}},
       [](const Json& j) { QrLoginCreateResponseDto::fromJson(j); }},
      {"webhook secret without its URL", Json{{"secret", s}, {"instructions", "i"}},
       [](const Json& j) { CourierWebhookSecretDto::fromJson(j); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.read(c.json);
      // Reached when the read succeeds. Without it, a model that became more lenient would skip
      // the catch block and the case would pass with nothing checked.
      ADD_FAILURE() << "read";
    } catch (const ModelReadError& e) {
      // The error must still say which model failed, so hiding secrets cannot be achieved by
      // emptying it.
      EXPECT_FALSE(e.model().isEmpty());
      // These four are the places where the answer's content could come out: the message, the
      // cause, the key and the JSON meant for the log. The JSON is dumped to text so that a secret
      // at any depth is found.
      for (const std::string& text :
           {std::string(e.what()), e.cause().toStdString(), e.key().toStdString(), e.json().dump()}) {
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
      }
    }
  }
}

}  // namespace
}  // namespace ivrelt::api
