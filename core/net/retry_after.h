#pragma once
// How long a response asks the client to wait before trying again.
#include <chrono>
#include <optional>

#include "core/api/json.h"
#include "core/net/http_types.h"

namespace ivrelt::net {

// A non-negative whole number of seconds ("120", " 5 ", "+3"); an HTTP date or anything else
// reads as nothing.
std::optional<std::chrono::seconds> parseRetryAfterSeconds(const QString& text);

// The "retry-after" header, else the first "retry-after-*" header, read as whole seconds; when
// that does not read, `details` "retryAfterSeconds" when it is a JSON number, cut to whole
// seconds.
std::optional<std::chrono::seconds> retryAfterFrom(const HttpHeaders& headers, const Json& details);

}  // namespace ivrelt::net
