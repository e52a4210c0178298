/*
 * Checks the form that replaces a given password with a new one: first the rules on the three
 * texts, then the request and what follows each answer. A valid submit() sends the change and
 * reloads on success. A refused given password becomes an error under its field, while other
 * failures go to the callback that shows problems.
 */
#include "app/auth/set_password_controller.h"

#include <gtest/gtest.h>

#include "app/auth/auth_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::AuthRig;
using test::FakeAnswer;
using test::problemAnswer;
using test::run;

constexpr char kChange[] = "/api/v1/app/me/password";

TEST(ValidateNewPassword, RulesInOrderOnTheTextsAsTyped) {
  struct Case {
    const char* given;
    const char* fresh;
    const char* repeat;
    const char* givenError;
    const char* freshError;
    const char* repeatError;
  };
  // The limit is ten characters: "abcdefghij" has ten and passes, "abcdefghi" has nine and fails.
  // "  four    " passes with two, four and four characters, as blanks are not trimmed. The repeat
  // is compared with case, and its error can stand beside one on the new password.
  const std::vector<Case> cases = {
      {"given", "abcdefghij", "abcdefghij", nullptr, nullptr, nullptr},
      {"given", "abcdefghi", "abcdefghi", nullptr, "m.passwordTooShort", nullptr},
      {"", "abcdefghij", "abcdefghij", "m.fieldRequired", nullptr, nullptr},
      {"same-as-new!", "same-as-new!", "same-as-new!", nullptr, "m.setPasswordSame", nullptr},
      {"given", "abcdefghij", "abcdefghiJ", nullptr, nullptr, "m.setPasswordMismatch"},
      {"given", "  four    ", "  four    ", nullptr, nullptr, nullptr},  // blanks count
      {"given", "short", "other", nullptr, "m.passwordTooShort", "m.setPasswordMismatch"},
  };
  const PosStrings en(QStringLiteral("en"));
  const auto text = [&](const char* key) {
    // A null key stands for no error expected in that field.
    return key ? std::optional<QString>(en(QString::fromUtf8(key))) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " / " + c.fresh + " / " + c.repeat);
    const auto errors =
        validateNewPassword(en, QString::fromUtf8(c.given), QString::fromUtf8(c.fresh), QString::fromUtf8(c.repeat));
    EXPECT_EQ(errors.given, text(c.givenError));
    EXPECT_EQ(errors.fresh, text(c.freshError));
    EXPECT_EQ(errors.repeat, text(c.repeatError));
  }
}

class SetPasswordTest : public ::testing::Test {
 protected:
  SetPasswordTest() {
    // The blanks at the ends are deliberate: they must reach the service untouched.
    screen.given = QStringLiteral(" given ");
    screen.fresh = QStringLiteral("new password ");
    screen.repeat = QStringLiteral("new password ");
  }
  SetPasswordController::Services services() {
    return {rig.api,
            [this]() -> QCoro::Task<> {
              ++reloads;
              co_return;
            },
            [this](const ApiProblem& p) { shown.push_back(p); }};
  }
  AuthRig rig;
  int reloads = 0;
  std::vector<ApiProblem> shown;
  // Declared last, since services() reads rig.api and its callbacks write to reloads and shown,
  // which must exist before the controller and outlast it.
  SetPasswordController screen{services(), AuthRig::english()};
};

TEST_F(SetPasswordTest, ChangesThePasswordAsTypedThenReloads) {
  rig.service.on("POST", kChange, FakeAnswer::json({{"message", "ok"}}));
  run(screen.submit());
  EXPECT_EQ(rig.bodiesTo(kChange),
            std::vector<Json>{(Json{{"currentPassword", " given "}, {"newPassword", "new password "}})});
  EXPECT_EQ(reloads, 1);
  EXPECT_FALSE(screen.busy());
  EXPECT_TRUE(shown.empty());
}

TEST_F(SetPasswordTest, AWrongGivenPasswordShowsUnderItsFieldUntilTheNextSubmit) {
  // The 401 belongs to the given password and stays on the form; the 500 says nothing about a
  // field, so it goes to shown.
  rig.service.onSequence("POST", kChange, {problemAnswer(401, "UNAUTHORIZED"), problemAnswer(500, "BOOM", {}, "Down")});
  run(screen.submit());
  EXPECT_EQ(screen.errors().given, AuthRig::en("m.setPasswordGivenWrong"));
  EXPECT_EQ(reloads, 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(screen.given, QStringLiteral(" given ")) << "the typed texts stay";

  run(screen.submit());
  // Each submit starts with fresh errors, so the refusal of the previous one is gone although the
  // text is the same.
  EXPECT_EQ(screen.errors().given, std::nullopt);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].status(), 500);
  EXPECT_FALSE(screen.busy());
}

TEST_F(SetPasswordTest, NothingIsSentWhileInvalidOrBusy) {
  rig.service.on("POST", kChange, FakeAnswer::json({{"message", "ok"}}).withDelay(150ms));
  screen.repeat = QStringLiteral("different!!");
  run(screen.submit());
  EXPECT_EQ(screen.errors().repeat, AuthRig::en("m.setPasswordMismatch"));
  screen.repeat = screen.fresh;

  // The answer is held back 150 ms, so the second submit() meets a busy screen and returns without
  // a request or another reload.
  auto first = screen.submit();
  EXPECT_TRUE(screen.busy());
  run(screen.submit());
  run(std::move(first));
  EXPECT_EQ(rig.bodiesTo(kChange).size(), 1u);
  EXPECT_EQ(reloads, 1);
  EXPECT_FALSE(screen.busy());
}

}  // namespace
}  // namespace ivrelt
