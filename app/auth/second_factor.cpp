/*
 * Reads a second-factor challenge out of a refused sign-in and gives uniform access to the fields
 * both kinds of challenge share. The problem's code picks the kind, and its details supply the
 * values.
 */
#include "app/auth/second_factor.h"

namespace ivrelt {

const QString& challengeOf(const SecondFactor& factor) {
  return std::visit([](const auto& f) -> const QString& { return f.challenge; }, factor);
}

const std::optional<QString>& emailHintOf(const SecondFactor& factor) {
  return std::visit([](const auto& f) -> const std::optional<QString>& { return f.emailHint; }, factor);
}

std::optional<SecondFactor> secondFactorFrom(const ApiProblem& problem) {
  const Json& details = problem.details();
  const auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = details.find(key);
    // A missing key and a value of another type are treated alike, as absent.
    if (it == details.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  const std::optional<QString> challenge = text("challenge");
  if (!challenge) return std::nullopt;
  const std::optional<QString> hint = text("emailHint");
  const QString code = problem.code().value_or(QString());
  if (code == u"TOTP_REQUIRED" || code == u"TWO_FACTOR_REQUIRED") {
    // An absent method compares unequal to the text, so the factor then counts as not e-mailed.
    return VerifySecondFactor{*challenge, text("method") == QStringLiteral("EMAIL"), hint};
  }
  if (code == u"TWO_FACTOR_SETUP_REQUIRED") {
    const auto it = details.find("canUseEmail");
    const bool canUseEmail = it != details.end() && it->is_boolean() && it->get<bool>();
    return SetUpSecondFactor{*challenge, canUseEmail, hint};
  }
  return std::nullopt;
}

}  // namespace ivrelt
