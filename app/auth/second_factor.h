#pragma once
// A second-factor challenge that a refused sign-in carries, and what the sign-in screens share.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

#include "core/api/api_problem.h"
#include "core/api/generated/models/auth.h"
#include "l10n/strings.h"

namespace ivrelt {

// The account has a second factor; the code was e-mailed when byEmail.
struct VerifySecondFactor {
  QString challenge;  // opaque and secret: sent back, never shown or logged
  bool byEmail = false;
  std::optional<QString> emailHint;
};

// The account must enrol (or may skip).
struct SetUpSecondFactor {
  QString challenge;
  bool canUseEmail = false;
  std::optional<QString> emailHint;
};

using SecondFactor = std::variant<VerifySecondFactor, SetUpSecondFactor>;

const QString& challengeOf(const SecondFactor& factor);
const std::optional<QString>& emailHintOf(const SecondFactor& factor);

// None unless the problem's details hold a text "challenge" and its code asks for a second factor.
std::optional<SecondFactor> secondFactorFrom(const ApiProblem& problem);

// Where a finished sign-in goes: SessionController::signIn in the app.
using SessionSink = std::function<QCoro::Task<>(api::AppSessionDto)>;
// The strings of the moment a text is made.
using StringsSource = std::function<PosStrings()>;

}  // namespace ivrelt
