#pragma once
// The account security page's rules without a screen: the order of the signed-in devices, the
// has-password flag, the authenticator code as typed, the recovery codes file and the checks of
// the name and password dialogs.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/account_decl.h"
#include "core/state/async_value.h"

namespace ivrelt::security {

// The current session first, then by last use (its creation when never used), newest first.
std::vector<api::SessionDto> sortedSessions(std::vector<api::SessionDto> sessions);
// Only an explicit false clears it: while loading or after a failure the account counts as
// having a password, so the change is still offered and the deletion still asks.
bool hasPassword(const AsyncValue<api::ConnectedAccountsDto>& identities);
// Bengali digits as ASCII, white space dropped; only exactly six digits come back.
std::optional<QString> totpCode(const QString& typed);
// The characters the code field keeps while typing or pasting: digits of both scripts and spaces.
QString codeFieldText(const QString& typed);
inline constexpr int kCodeFieldMax = 7;
// UTF-8: the heading, the account label, a blank line, one code a line; LF only, final LF.
QByteArray recoveryCodesFile(const QStringList& codes, const QString& accountLabel, const QString& heading);
// The e-mail, else the phone, else empty.
QString accountLabel(const std::optional<QString>& email, const std::optional<QString>& phone);
// The present names joined by one space and trimmed; "—" when there are none.
QString profileName(const std::optional<QString>& firstName, const std::optional<QString>& lastName);
// A phone only for "Android" or "iOS" written so.
bool phoneDevice(const QString& deviceLabel);

// The checks of the name and password dialogs, as the keys of their messages; none when fine.
struct NameProblems {
  std::optional<QString> first;
  friend bool operator==(const NameProblems&, const NameProblems&) = default;
};
inline constexpr int kNameMax = 100;
NameProblems nameProblems(const QString& firstName);
struct PasswordProblems {
  std::optional<QString> current;
  std::optional<QString> fresh;
  std::optional<QString> repeat;
  bool any() const { return current || fresh || repeat; }
  friend bool operator==(const PasswordProblems&, const PasswordProblems&) = default;
};
inline constexpr int kPasswordMin = 10;
// Passwords are compared exactly as typed: a trailing space is a different password.
PasswordProblems passwordProblems(const QString& current, const QString& fresh, const QString& repeat);

}  // namespace ivrelt::security
