#pragma once
// Strips what an error text could leak before it leaves the program in a report.
#include <QString>

namespace ivrelt {

// The text with, in this order:
// - every URL's user info, query and fragment dropped ("https://u:p@h/a?t=1#x" -> "https://h/a"),
// - the credential after "Bearer" or "Basic" replaced by "[redacted]",
// - the value of a name ending in password, passwd, token, secret, otp, pin, code, apikey,
//   api_key or authorization, followed by ":" or "=", replaced by "[redacted]",
// - JSON web tokens (three dotted base64url parts starting "eyJ") replaced by "[redacted]",
// - runs of 32 or more of [A-Za-z0-9_+=-] holding both a letter and a digit replaced by
//   "[redacted]", except UUIDs.
QString scrubReportText(const QString& text);

}  // namespace ivrelt
