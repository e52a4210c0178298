/*
 * Checks the first step of signing in, by password or by a one-time code, together with the
 * helpers that prepare its input and read its refusals. The tests fill the form's public texts,
 * call submit() and see where the answer leads: a session in the sink, an error, an extra
 * authenticator step in the same form, or a challenge for the second-factor panel. What submit()
 * sends depends on the mode, on whether a code was sent and on whether the authenticator step is
 * open.
 */
#include "app/auth/sign_in_controller.h"

#include <gtest/gtest.h>

#include "app/auth/auth_rig.h"
#include "core/api/generated/models/config.h"

namespace ivrelt {
namespace {

using test::AuthRig;
using test::FakeAnswer;
using test::problemAnswer;
using test::run;

constexpr char kLogin[] = "/api/v1/app/auth/login";
constexpr char kOtpRequest[] = "/api/v1/app/auth/otp/request";
constexpr char kOtpVerify[] = "/api/v1/app/auth/otp/verify";

class SignInTest : public ::testing::Test {
 protected:
  AuthRig rig;
  SignInController form{rig.api, rig.sink(), AuthRig::english()};
};

TEST(IdentifierAsSent, KeepsAnEmailAsTypedAndPutsAPhoneInInternationalForm) {
  EXPECT_EQ(identifierAsSent(QStringLiteral("  Rina.Das@Example.com \t")), QStringLiteral("Rina.Das@Example.com"));
  // A local number loses its blanks and gets the country prefix in place of its leading zero:
  // 01712 345 678 becomes +880 followed by 1712345678.
  EXPECT_EQ(identifierAsSent(QStringLiteral(" 01712 345 678 ")), QStringLiteral("+8801712345678"));
  EXPECT_EQ(identifierAsSent(QString()), QString());
}

TEST(ForgotPasswordUrl, OnlyWithADashboardInTheConfiguration) {
  EXPECT_EQ(forgotPasswordUrl(std::nullopt), std::nullopt);
  api::AppConfigDto config;
  // A configuration that has loaded but names no dashboard gives no link, just like a missing
  // configuration.
  EXPECT_EQ(forgotPasswordUrl(config), std::nullopt);
  config.dashboardUrl = QStringLiteral("https://dash.example.com");
  EXPECT_EQ(forgotPasswordUrl(config), QUrl(QStringLiteral("https://dash.example.com/en/forgot-password")));
}

TEST_F(SignInTest, PasswordSignInSendsTheIdentifierTrimmedAndThePasswordAsTyped) {
  rig.service.on("POST", kLogin, FakeAnswer::json(test::sessionJson("u-7")));
  form.identifier = QStringLiteral(" Owner@Shop.com ");
  form.password = QStringLiteral(" pass word ");
  run(form.submit());
  ASSERT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-7")});
  const auto bodies = rig.bodiesTo(kLogin);
  ASSERT_EQ(bodies.size(), 1u);
  // Blanks around an identifier are typing slips and are removed; in a password they may be part
  // of it and are kept.
  EXPECT_EQ(bodies[0], (Json{{"identifier", "Owner@Shop.com"}, {"password", " pass word "}}));
  EXPECT_EQ(form.error(), std::nullopt);
}

// What each refusal of a password sign-in does to the form.
TEST_F(SignInTest, EachRefusalLeadsToItsOwnSituation) {
  // A challenge hands over to the second-factor panel, authenticatorStep asks for one more code in
  // this form, and error leaves the form as it was with a message.
  enum class Outcome { challenge, authenticatorStep, error };
  struct Case {
    const char* name;
    FakeAnswer answer;
    Outcome outcome;
    QString error;
  };
  const Json challenge{{"challenge", "ch-1"}};
  // TOTP_REQUIRED leads two ways, depending on whether its details carry a challenge. A challenge
  // of 7 is not a text, so that answer is treated as a plain refusal. For an unverified e-mail the
  // app's text wins over the service's "Verify first", while a code the app does not know, such as
  // LOCKED, shows the service's words.
  const std::vector<Case> cases = {
      {"second factor", problemAnswer(401, "TWO_FACTOR_REQUIRED", challenge), Outcome::challenge, {}},
      {"authenticator with a challenge", problemAnswer(401, "TOTP_REQUIRED", challenge), Outcome::challenge, {}},
      {"enrolment", problemAnswer(403, "TWO_FACTOR_SETUP_REQUIRED", challenge), Outcome::challenge, {}},
      {"authenticator without a challenge", problemAnswer(401, "TOTP_REQUIRED"), Outcome::authenticatorStep, {}},
      {"challenge that is not a text", problemAnswer(401, "TWO_FACTOR_REQUIRED", Json{{"challenge", 7}}),
       Outcome::error, AuthRig::en("desk.signIn.bad")},
      {"e-mail not verified", problemAnswer(403, "EMAIL_NOT_VERIFIED", {}, "Verify first"), Outcome::error,
       AuthRig::en("desk.signIn.notVerified")},
      {"wrong password", problemAnswer(401, "INVALID_CREDENTIALS"), Outcome::error, AuthRig::en("desk.signIn.bad")},
      {"refusal with the server's words", problemAnswer(401, "LOCKED", {}, "Account locked"), Outcome::error,
       QStringLiteral("Account locked")},
      {"no connection", FakeAnswer::dropped(), Outcome::error, AuthRig::en("desk.error.network")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.on("POST", kLogin, c.answer);
    // A new form for each case, since an open authenticator step or challenge would carry over
    // into the next.
    SignInController f(rig.api, rig.sink(), AuthRig::english());
    f.identifier = QStringLiteral("a@b.c");
    f.password = QStringLiteral("secret");
    run(f.submit());
    EXPECT_TRUE(rig.signedIn.empty());
    EXPECT_EQ(f.challenge().has_value(), c.outcome == Outcome::challenge);
    EXPECT_EQ(f.authenticatorStep(), c.outcome == Outcome::authenticatorStep);
    // No error and an empty text compare equal here, which lets the cases without an error leave
    // that field blank.
    EXPECT_EQ(f.error().value_or(QString()), c.error);
    // A challenge empties the password so that Back shows a fresh form.
    EXPECT_EQ(f.password.isEmpty(), c.outcome == Outcome::challenge);
  }
}

TEST_F(SignInTest, TheAuthenticatorStepSendsTheCodeAndAFurtherRequestShowsTheProblem) {
  // The same refusal means two things: the first TOTP_REQUIRED opens the step without blame, the
  // second, coming after a code was sent, is shown as a wrong code.
  rig.service.onSequence("POST", kLogin,
                         {problemAnswer(401, "TOTP_REQUIRED"), problemAnswer(401, "TOTP_REQUIRED", {}, "Wrong code"),
                          FakeAnswer::json(test::sessionJson())});
  form.identifier = QStringLiteral("a@b.c");
  form.password = QStringLiteral("pw");
  run(form.submit());
  ASSERT_TRUE(form.authenticatorStep());
  EXPECT_EQ(form.titleKey(), QStringLiteral("desk.signIn.totpTitle"));
  EXPECT_EQ(form.submitKey(), QStringLiteral("desk.signIn.verify"));
  EXPECT_FALSE(form.qrPanelShown());

  form.authenticatorCode = QStringLiteral(" 123456 ");
  run(form.submit());
  EXPECT_EQ(form.error(), QStringLiteral("Wrong code"));
  // Submitted again without retyping: the refused code stays in its field, so the third body
  // carries 123456 too.
  run(form.submit());
  EXPECT_EQ(form.error(), std::nullopt);
  EXPECT_EQ(rig.signedIn.size(), 1u);
  const auto bodies = rig.bodiesTo(kLogin);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_FALSE(bodies[0].contains("totpCode"));
  EXPECT_EQ(bodies[2]["totpCode"], "123456");
}

TEST_F(SignInTest, CodeRoadAsksForACodeThenVerifiesItWithTheAuthenticatorCode) {
  // The first request is refused, which must leave the form able to ask again; the second moves it
  // on to entering the code.
  rig.service.onSequence("POST", kOtpRequest,
                         {problemAnswer(429, "SLOW_DOWN", {}, "Wait"), FakeAnswer::json({{"message", "sent"}})});
  rig.service.onSequence("POST", kOtpVerify,
                         {problemAnswer(401, "TOTP_REQUIRED"), FakeAnswer::json(test::sessionJson())});
  form.switchMode();
  EXPECT_TRUE(form.identifierEnterSubmits());
  EXPECT_EQ(form.submitKey(), QStringLiteral("desk.signIn.sendCode"));
  form.identifier = QStringLiteral("01712345678");

  run(form.submit());
  EXPECT_FALSE(form.codeSent()) << "a failed request leaves the code unsent";
  EXPECT_EQ(form.error(), QStringLiteral("Wait"));
  run(form.submit());
  ASSERT_TRUE(form.codeSent());
  EXPECT_EQ(form.error(), std::nullopt);
  EXPECT_FALSE(form.qrPanelShown());
  EXPECT_EQ(form.submitKey(), QStringLiteral("desk.signIn.verify"));

  form.oneTimeCode = QStringLiteral(" 654321 ");
  run(form.submit());
  ASSERT_TRUE(form.authenticatorStep());
  // The one-time code is not asked for again. It stays in the form and goes out a second time
  // beside the authenticator code, as the last body shows.
  form.authenticatorCode = QStringLiteral("111222");
  run(form.submit());
  EXPECT_EQ(rig.signedIn.size(), 1u);
  // The phone number is converted for the request, and both verify bodies below use the same form,
  // so the service can match them to the code it sent.
  EXPECT_EQ(rig.bodiesTo(kOtpRequest).back(), (Json{{"identifier", "+8801712345678"}}));
  const auto verifies = rig.bodiesTo(kOtpVerify);
  ASSERT_EQ(verifies.size(), 2u);
  EXPECT_EQ(verifies[0], (Json{{"identifier", "+8801712345678"}, {"code", "654321"}}));
  EXPECT_EQ(verifies[1], (Json{{"identifier", "+8801712345678"}, {"code", "654321"}, {"totpCode", "111222"}}));
}

TEST_F(SignInTest, SwitchingModeLandsBeforeSendingAndKeepsTheTypedTexts) {
  rig.service.on("POST", kOtpRequest, FakeAnswer::json({{"message", "sent"}}));
  rig.service.on("POST", kLogin, problemAnswer(401, "TOTP_REQUIRED"));
  form.switchMode();
  form.identifier = QStringLiteral("a@b.c");
  run(form.submit());
  ASSERT_TRUE(form.codeSent());
  form.oneTimeCode = QStringLiteral("123");
  // Leaves the code road after a code was sent. Coming back to it below must start before sending
  // again, so a code is requested anew.
  form.switchMode();
  EXPECT_EQ(form.mode(), SignInMode::password);
  EXPECT_FALSE(form.identifierEnterSubmits());
  run(form.submit());
  ASSERT_TRUE(form.authenticatorStep());
  form.switchMode();
  EXPECT_EQ(form.mode(), SignInMode::code);
  EXPECT_FALSE(form.codeSent());
  EXPECT_FALSE(form.authenticatorStep());
  // The QR panel is hidden while a code or an authenticator step is awaited and returns once
  // neither is.
  EXPECT_TRUE(form.qrPanelShown());
  EXPECT_EQ(form.identifier, QStringLiteral("a@b.c"));
  EXPECT_EQ(form.oneTimeCode, QStringLiteral("123"));
}

TEST_F(SignInTest, BackFromTheChallengeShowsTheFormWithTheCodeUnsent) {
  rig.service.on("POST", kOtpRequest, FakeAnswer::json({{"message", "sent"}}));
  rig.service.on("POST", kOtpVerify, problemAnswer(401, "TWO_FACTOR_REQUIRED", Json{{"challenge", "c"}}));
  form.switchMode();
  run(form.submit());
  form.oneTimeCode = QStringLiteral("123456");
  run(form.submit());
  ASSERT_TRUE(form.challenge());
  // The challenge has used up the one-time code, so the form is reset to before sending at once,
  // not when the user goes back.
  EXPECT_FALSE(form.codeSent());
  EXPECT_TRUE(form.oneTimeCode.isEmpty());
  // The QR panel, and its polling, go while the challenge stands.
  EXPECT_FALSE(form.qrPanelShown());
  // Removes just the challenge; the form underneath was already reset, so it can be shown as it
  // is.
  form.dropChallenge();
  EXPECT_FALSE(form.challenge());
  EXPECT_TRUE(form.qrPanelShown());
}

TEST(SecondFactorFrom, ReadsTheChallengeOnlyFromItsCodesAndExactValues) {
  // The kind and status are the same for every problem built here, so the results below can differ
  // only through the code and the details.
  const auto problem = [](const char* code, Json details) {
    return ApiProblem(ApiProblemKind::unauthorized,
                      {.status = 401, .code = QString::fromUtf8(code), .details = details});
  };
  // A missing challenge, a null one, and a valid one under a foreign code all give nothing.
  EXPECT_FALSE(secondFactorFrom(problem("TWO_FACTOR_REQUIRED", Json::object())));
  EXPECT_FALSE(secondFactorFrom(problem("TWO_FACTOR_REQUIRED", {{"challenge", nullptr}})));
  EXPECT_FALSE(secondFactorFrom(problem("SOMETHING_ELSE", {{"challenge", "c"}})));

  const auto verify = secondFactorFrom(
      problem("TOTP_REQUIRED", {{"challenge", "c"}, {"method", "EMAIL"}, {"emailHint", "r***@x.com"}}));
  ASSERT_TRUE(verify && std::holds_alternative<VerifySecondFactor>(*verify));
  EXPECT_TRUE(std::get<VerifySecondFactor>(*verify).byEmail);
  EXPECT_EQ(emailHintOf(*verify), QStringLiteral("r***@x.com"));
  // The method is compared exactly: lower-case "email" is not EMAIL, so the code is expected from
  // the authenticator.
  const auto notEmail = secondFactorFrom(problem("TWO_FACTOR_REQUIRED", {{"challenge", "c"}, {"method", "email"}}));
  EXPECT_FALSE(std::get<VerifySecondFactor>(*notEmail).byEmail);

  const auto setUp =
      secondFactorFrom(problem("TWO_FACTOR_SETUP_REQUIRED", {{"challenge", "c"}, {"canUseEmail", true}}));
  ASSERT_TRUE(setUp && std::holds_alternative<SetUpSecondFactor>(*setUp));
  EXPECT_TRUE(std::get<SetUpSecondFactor>(*setUp).canUseEmail);
  EXPECT_EQ(challengeOf(*setUp), QStringLiteral("c"));
  // The text "true" is not a JSON boolean and counts as false, so e-mail is not offered.
  const auto textTrue =
      secondFactorFrom(problem("TWO_FACTOR_SETUP_REQUIRED", {{"challenge", "c"}, {"canUseEmail", "true"}}));
  EXPECT_FALSE(std::get<SetUpSecondFactor>(*textTrue).canUseEmail);
}

}  // namespace
}  // namespace ivrelt
