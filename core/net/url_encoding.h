#pragma once
// Percent-encoding of query strings and path segments as the service expects them.
#include <QByteArray>
#include <QString>

#include "core/net/http_types.h"

namespace ivrelt::net {

// One query key or value: a blank becomes "+", every byte outside A-Z a-z 0-9 - . _ ~ is
// percent-encoded (so a literal "+" travels as "%2B").
QByteArray encodeQueryComponent(const QString& text);

// key=value pairs in the given order joined by "&"; a list value repeats its key, an empty
// value gives "key=", a key with no values is left out. No leading "?".
QByteArray encodeQuery(const Query& query);

// One path parameter as a single segment: "/" and "?" inside it are encoded too.
QString encodePathSegment(const QString& text);

// The encoded URL of a request: `path` as given after `baseUrl` (one "/" between them), or
// `path` alone when it is already a full http(s) URL; then "?" and the query when there is one.
QByteArray buildRequestUrl(const QString& baseUrl, const QString& path, const Query& query);

}  // namespace ivrelt::net
