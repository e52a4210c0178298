#pragma once
// Percent-encoding of query strings and path segments as the service expects them.
#include <QByteArray>
#include <QString>

#include <stdexcept>

#include "core/net/http_types.h"

namespace ivrelt::net {

// One query key or value: a blank becomes "+", every byte outside A-Z a-z 0-9 - . _ ~ is
// percent-encoded (so a literal "+" travels as "%2B").
QByteArray encodeQueryComponent(const QString& text);

// key=value pairs in the given order joined by "&"; a list value repeats its key, an empty
// value gives "key=", a key with no values is left out. No leading "?".
QByteArray encodeQuery(const Query& query);

// A path parameter that cannot stay inside its segment: empty, "." or "..". Percent-encoding
// leaves dots alone and URL handling removes dot segments, so such an id would name the parent
// resource (DELETE .../notes/.. deletes the thread); an empty one names the list.
class InvalidPathSegment : public std::invalid_argument {
 public:
  explicit InvalidPathSegment(const QString& text);
};

// One path parameter as a single segment: "/" and "?" inside it are encoded too. Every path
// parameter of a request goes through here; throws InvalidPathSegment for "", "." and "..".
QString encodePathSegment(const QString& text);

// The encoded URL of a request: `path` as given after `baseUrl` (one "/" between them), or
// `path` alone when it is already a full http(s) URL; then "?" and the query when there is one.
QByteArray buildRequestUrl(const QString& baseUrl, const QString& path, const Query& query);

}  // namespace ivrelt::net
