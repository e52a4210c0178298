/*
 * Orders, checks and converts plain values, touching no widget, network or file. loadSessions()
 * takes its order from here and the dialogs their checks. A check returns the key of a message
 * rather than its text, which leaves the translation to the caller.
 */
#include "features/security/model/security_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/api/generated/models/account.h"
#include "core/format/contact.h"

namespace ivrelt::security {

namespace {

Instant lastUse(const api::SessionDto& s) { return s.lastUsedAt.value_or(s.createdAt); }

// The second range is the Bengali digits. Of white space only the plain space passes, not a tab or
// a line break.
bool codeCharacter(QChar c) {
  return (c >= u'0' && c <= u'9') || (c.unicode() >= 0x09E6 && c.unicode() <= 0x09EF) || c == u' ';
}

}  // namespace

// The current flag outweighs time: a current session last used yesterday stays above another used
// a minute ago. Sessions equal in both keep their incoming order, since the sort is stable.
std::vector<api::SessionDto> sortedSessions(std::vector<api::SessionDto> sessions) {
  std::stable_sort(sessions.begin(), sessions.end(), [](const api::SessionDto& a, const api::SessionDto& b) {
    if (a.current != b.current) return a.current;
    return lastUse(a) > lastUse(b);
  });
  return sessions;
}

bool hasPassword(const AsyncValue<api::ConnectedAccountsDto>& identities) {
  if (identities.isLoading() || identities.hasError()) return true;
  const api::ConnectedAccountsDto* value = identities.valueOrPrevious();
  return value == nullptr || value->hasPassword;
}

std::optional<QString> totpCode(const QString& typed) {
  static const QRegularExpression kSpace(QStringLiteral("\\s"));
  static const QRegularExpression kSix(QStringLiteral("^\\d{6}$"));
  // Digits are converted before the checks, so "১২৩ ৪৫৬" becomes "123456" and passes, while five
  // digits or a letter among them give no code.
  QString code = asciiDigits(typed);
  code.remove(kSpace);
  // \d would take other scripts' digits too; the service reads ASCII only.
  const bool ascii = std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!ascii || !kSix.match(code).hasMatch()) return std::nullopt;
  return code;
}

QString codeFieldText(const QString& typed) {
  QString kept;
  for (QChar c : typed)
    if (codeCharacter(c)) kept += c;
  // Cut after filtering, so that dropped characters take up no room: "abc-123 456" keeps "123
  // 456", exactly seven.
  return kept.left(kCodeFieldMax);
}

QByteArray recoveryCodesFile(const QStringList& codes, const QString& accountLabel, const QString& heading) {
  QString text = heading + QLatin1Char('\n') + accountLabel + QStringLiteral("\n\n");
  for (const QString& code : codes) text += code + QLatin1Char('\n');
  return text.toUtf8();
}

QString accountLabel(const std::optional<QString>& email, const std::optional<QString>& phone) {
  if (email) return *email;
  if (phone) return *phone;
  return {};
}

QString profileName(const std::optional<QString>& firstName, const std::optional<QString>& lastName) {
  QStringList names;
  if (firstName) names << *firstName;
  if (lastName) names << *lastName;
  // Trimmed after joining, so names made of spaces alone give the dash as well.
  const QString joined = names.join(QLatin1Char(' ')).trimmed();
  return joined.isEmpty() ? QStringLiteral("—") : joined;
}

bool phoneDevice(const QString& deviceLabel) {
  return deviceLabel.contains(QLatin1String("Android"), Qt::CaseSensitive) ||
         deviceLabel.contains(QLatin1String("iOS"), Qt::CaseSensitive);
}

NameProblems nameProblems(const QString& firstName) {
  NameProblems p;
  if (firstName.trimmed().isEmpty()) p.first = QStringLiteral("m.fieldRequired");
  return p;
}

PasswordProblems passwordProblems(const QString& current, const QString& fresh, const QString& repeat) {
  PasswordProblems p;
  if (current.isEmpty()) p.current = QStringLiteral("m.fieldRequired");
  // The three tests are independent, so several problems can be set at once. Nine letters are too
  // few, ten pass. With three empty fields the repeat has no problem, as it equals the new
  // password.
  if (fresh.size() < kPasswordMin) p.fresh = QStringLiteral("m.passwordTooShort");
  if (repeat != fresh) p.repeat = QStringLiteral("desk.settings.security.passwordMismatch");
  return p;
}

}  // namespace ivrelt::security
