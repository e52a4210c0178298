/*
 * Checks the second step of signing in, both for users who enter a code and for those who must
 * first enrol a method. Each test builds a controller from a factor holding a challenge, which the
 * requests then carry back to the service, and runs its actions one by one. The stage tells where
 * the flow stands, and a session reaches the sink when the code is accepted or enrolment is
 * finished or skipped.
 */
#include "app/auth/second_factor_controller.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

#include "app/auth/auth_rig.h"

namespace ivrelt {
namespace {

using test::AuthRig;
using test::FakeAnswer;
using test::problemAnswer;
using test::run;

constexpr char kVerify[] = "/api/v1/app/auth/two-factor/verify";
constexpr char kResend[] = "/api/v1/app/auth/two-factor/resend";
constexpr char kSetup[] = "/api/v1/app/auth/two-factor/setup";
constexpr char kConfirm[] = "/api/v1/app/auth/two-factor/setup/confirm";
constexpr char kSkip[] = "/api/v1/app/auth/two-factor/skip";

class SecondFactorTest : public ::testing::Test {
 protected:
  // Returned on the heap so that a test can make several panels on one rig, or destroy one while
  // its request is still running.
  std::unique_ptr<SecondFactorController> panel(SecondFactor factor) {
    return std::make_unique<SecondFactorController>(std::move(factor), rig.api, rig.sink(), AuthRig::english());
  }
  static SecondFactor setUp(bool canUseEmail = true) {
    return SetUpSecondFactor{QStringLiteral("ch-9"), canUseEmail, {}};
  }
  AuthRig rig;
};

TEST_F(SecondFactorTest, VerifySendsTheCodeTrimmedAndUpperCasedAndNothingWhenBlank) {
  rig.service.on("POST", kVerify, FakeAnswer::json(test::sessionJson("u-2")));
  auto p = panel(VerifySecondFactor{QStringLiteral("ch-1"), false, {}});
  EXPECT_EQ(p->stage(), SecondFactorStage::enter);
  // Blanks trim down to an empty code, and an empty code sends no request.
  p->code = QStringLiteral("   ");
  run(p->verify());
  EXPECT_TRUE(rig.bodiesTo(kVerify).empty());

  // Recovery codes are longer than the six digits of an ordinary code and contain letters and a
  // dash, hence the wider limit and the upper-casing of what was typed.
  p->toggleRecovery();
  EXPECT_EQ(p->codeMaxLength(), 12);
  p->code = QStringLiteral(" abcd-2345 ");
  run(p->verify());
  EXPECT_EQ(rig.bodiesTo(kVerify), std::vector<Json>{(Json{{"challenge", "ch-1"}, {"code", "ABCD-2345"}})});
  EXPECT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-2")});
}

TEST_F(SecondFactorTest, OneRequestAtATimeWhateverIsPressedMeanwhile) {
  rig.service.onSequence(
      "POST", kVerify,
      {problemAnswer(401, "TWO_FACTOR_INVALID", {}, "bad"), FakeAnswer::json(test::sessionJson("u-2"))});
  rig.service.on("POST", kResend, FakeAnswer::json({{"resendAvailableInSeconds", 30}}));
  auto p = panel(VerifySecondFactor{QStringLiteral("ch-1"), false, QStringLiteral("o***@example.com")});
  p->code = QStringLiteral("111111");
  // Runs up to its request before returning, so requesting() is already true while the task is
  // still unfinished.
  auto first = p->verify();
  ASSERT_TRUE(p->requesting());
  // A button made anew while the first request runs, or another action, sends nothing.
  p->code = QStringLiteral("222222");
  run(p->verify());
  run(p->resend());
  run(p->useEmail());
  run(std::move(first));
  EXPECT_FALSE(p->requesting());
  // Holds the code as it was when the first request started; the 222222 typed meanwhile was
  // neither sent nor mixed in.
  EXPECT_EQ(rig.bodiesTo(kVerify), std::vector<Json>{(Json{{"challenge", "ch-1"}, {"code", "111111"}})});
  EXPECT_TRUE(rig.bodiesTo(kResend).empty());
  EXPECT_EQ(p->error(), AuthRig::en("desk.2fa.wrong"));

  // After the answer the next code goes out.
  p->code = QStringLiteral("333333");
  run(p->verify());
  EXPECT_EQ(rig.bodiesTo(kVerify).size(), 2u);
  EXPECT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-2")});
}

TEST_F(SecondFactorTest, ProblemsEmptyTheFieldAndNameTheirCause) {
  struct Case {
    FakeAnswer answer;
    QString error;
  };
  // Known codes get the app's own text even when the service adds a message, as with "bad". A
  // used-up number of attempts reads the same as an expired challenge, because both need a new
  // sign-in. An unknown code falls back to the service's message.
  const std::vector<Case> cases = {
      {problemAnswer(401, "TWO_FACTOR_INVALID", {}, "bad"), AuthRig::en("desk.2fa.wrong")},
      {problemAnswer(401, "TWO_FACTOR_CHALLENGE_EXPIRED"), AuthRig::en("desk.2fa.expired")},
      {problemAnswer(429, "TWO_FACTOR_ATTEMPTS_EXCEEDED"), AuthRig::en("desk.2fa.expired")},
      {problemAnswer(500, "BOOM", {}, "Server trouble"), QStringLiteral("Server trouble")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    rig.service.on("POST", kVerify, c.answer);
    auto p = panel(VerifySecondFactor{QStringLiteral("ch-1"), false, {}});
    p->code = QStringLiteral("123456");
    run(p->verify());
    EXPECT_EQ(p->error(), c.error);
    // The field is emptied but the stage stays, so the user can type another code straight away.
    EXPECT_TRUE(p->code.isEmpty());
    EXPECT_EQ(p->stage(), SecondFactorStage::enter);
  }
  EXPECT_TRUE(rig.signedIn.empty());
}

TEST_F(SecondFactorTest, EmailInsteadAndResend) {
  rig.service.on("POST", kResend, FakeAnswer::json({{"resendAvailableInSeconds", 30}}));
  auto p = panel(VerifySecondFactor{QStringLiteral("ch-1"), false, QStringLiteral("r***@x.com")});
  // The factor has an e-mail hint but is not by e-mail, so the panel opens on the authenticator
  // form and offers e-mail as the alternative.
  EXPECT_FALSE(p->emailForm());
  p->toggleRecovery();
  p->code = QStringLiteral("XYZ");
  // Changing to e-mail asks for a code through the resend address, leaves recovery mode and drops
  // the typed text. It shows no "sent again" note, as this is the first code mailed.
  run(p->useEmail());
  EXPECT_TRUE(p->emailForm());
  EXPECT_FALSE(p->recoveryMode());
  EXPECT_TRUE(p->code.isEmpty());
  EXPECT_EQ(p->info(), std::nullopt);
  run(p->resend());
  EXPECT_EQ(p->info(), AuthRig::en("desk.2fa.resent"));
  // One request from useEmail() and one from resend().
  EXPECT_EQ(rig.bodiesTo(kResend).size(), 2u);
}

TEST_F(SecondFactorTest, EnrolmentShowsRecoveryCodesBeforeSigningIn) {
  rig.service.on("POST", kSetup,
                 FakeAnswer::json(
                     {{"method", "TOTP"}, {"secret", "JBSWY3DP"}, {"otpauthUrl", "otpauth://totp/x?secret=JBSWY3DP"}}));
  // The confirm answer is an ordinary session with the recovery codes added beside it.
  Json confirmed = test::sessionJson("u-3");
  confirmed["recoveryCodes"] = Json::array({"AAAA-1111", "BBBB-2222"});
  rig.service.on("POST", kConfirm, FakeAnswer::json(confirmed));
  auto p = panel(setUp());
  EXPECT_EQ(p->stage(), SecondFactorStage::choose);
  run(p->choose(api::TwoFactorMethod::totp));
  ASSERT_EQ(p->stage(), SecondFactorStage::app);
  EXPECT_EQ(p->setupSecret(), QStringLiteral("JBSWY3DP"));
  EXPECT_EQ(p->setupUri(), QStringLiteral("otpauth://totp/x?secret=JBSWY3DP"));

  // Length is judged after trimming: " 1234 " has six characters but four digits, and "\t12345 "
  // has seven but five. Neither is sent, and no error is shown.
  for (const char* tooShort : {"12345", " 1234 ", "\t12345 "}) {
    p->code = QString::fromUtf8(tooShort);
    run(p->confirm());
  }
  EXPECT_TRUE(rig.bodiesTo(kConfirm).empty());
  EXPECT_EQ(p->error(), std::nullopt);

  p->code = QStringLiteral(" 246810 ");
  run(p->confirm());
  EXPECT_EQ(rig.bodiesTo(kConfirm),
            std::vector<Json>{(Json{{"challenge", "ch-9"}, {"method", "TOTP"}, {"code", "246810"}})});
  ASSERT_EQ(p->stage(), SecondFactorStage::codes);
  EXPECT_FALSE(p->canGoBack());
  EXPECT_TRUE(rig.signedIn.empty()) << "the session waits until the codes are saved";

  p->copyCodes();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AAAA-1111\nBBBB-2222"));
  // Hands over the session held since the confirm answer; until then the sink has received
  // nothing.
  run(p->finish());
  EXPECT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-3")});
}

TEST_F(SecondFactorTest, EnrolmentWithoutRecoveryCodesSignsInAtOnceAndSkipSignsIn) {
  rig.service.on("POST", kSetup, FakeAnswer::json({{"method", "EMAIL"}, {"emailHint", "o***@x.com"}}));
  Json confirmed = test::sessionJson("u-4");
  // An empty list counts as no codes to save, so confirm() signs in without stopping at the codes
  // stage.
  confirmed["recoveryCodes"] = Json::array();
  rig.service.on("POST", kConfirm, FakeAnswer::json(confirmed));
  rig.service.on("POST", kSkip, FakeAnswer::json(test::sessionJson("u-5")));
  auto p = panel(setUp());
  run(p->choose(api::TwoFactorMethod::email));
  ASSERT_EQ(p->stage(), SecondFactorStage::email);
  EXPECT_EQ(p->setupEmailHint(), QStringLiteral("o***@x.com"));
  // Goes back to the choice without a request. The hint from the earlier set-up answer stays
  // readable until choose() runs again.
  p->chooseAnother();
  EXPECT_EQ(p->stage(), SecondFactorStage::choose);
  EXPECT_EQ(p->setupEmailHint(), QStringLiteral("o***@x.com")) << "kept until the next choice";
  run(p->choose(api::TwoFactorMethod::email));
  p->code = QStringLiteral("135790");
  run(p->confirm());
  EXPECT_EQ(rig.bodiesTo(kConfirm).back()["method"], "EMAIL");
  EXPECT_EQ(rig.signedIn, std::vector<QString>{QStringLiteral("u-4")});

  // Skipping is tried on a second panel because the first has already signed in. The rig collects
  // sign-ins from both, so the newest is read with back().
  auto other = panel(setUp(false));
  run(other->skip());
  EXPECT_EQ(rig.bodiesTo(kSkip), std::vector<Json>{(Json{{"challenge", "ch-9"}})});
  EXPECT_EQ(rig.signedIn.back(), QStringLiteral("u-5"));
}

TEST_F(SecondFactorTest, AnswerArrivingAfterThePanelClosedChangesNothing) {
  rig.service.on("POST", kVerify, problemAnswer(401, "TWO_FACTOR_INVALID").withDelay(std::chrono::milliseconds(200)));
  auto p = panel(VerifySecondFactor{QStringLiteral("ch-1"), false, {}});
  p->code = QStringLiteral("123456");
  auto task = p->verify();
  // Destroys the controller while its coroutine waits for the answer, held back 200 ms. Resuming
  // must notice that the controller is gone and touch none of its members.
  p.reset();
  EXPECT_NO_THROW(run(std::move(task)));
}

}  // namespace
}  // namespace ivrelt
