/*
 * Puts together the encoded URL of a request from a base, a path and a query. Query parts and path
 * segments share one byte-wise encoder and differ only in how a space is written.
 * buildRequestUrl() encodes the query but takes the path as it stands, so ids must have gone
 * through encodePathSegment() before they are placed in it.
 */
#include "core/net/url_encoding.h"

namespace ivrelt::net {
namespace {

bool isUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The byte is unsigned so that the shift gives an index from 0 to 15: 0xC3 becomes "%C3", while a
// negative char would index outside the table.
void appendEscaped(QByteArray& out, unsigned char c) {
  static const char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 0x0F];
}

// UTF-8 with every byte outside the unreserved set escaped; in a query a space may go as "+".
QByteArray percentEncoded(const QString& text, bool spaceAsPlus) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray out;
  // Room for the worst case, in which each byte grows to three characters.
  out.reserve(utf8.size() * 3);
  for (char c : utf8) {
    if (isUnreserved(c))
      out += c;
    else if (spaceAsPlus && c == ' ')
      out += '+';
    else
      appendEscaped(out, static_cast<unsigned char>(c));
  }
  return out;
}

bool isFullUrl(const QString& path) {
  return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

QByteArray encodeQueryComponent(const QString& text) { return percentEncoded(text, true); }

QByteArray encodeQuery(const Query& query) {
  QByteArray out;
  for (const auto& param : query) {
    const QByteArray key = encodeQueryComponent(param.key);
    for (const auto& value : param.values) {
      // A pair has at least its "=", so out is empty only before the first one. Key "a" with the
      // values "x" and "" gives "a=x&a=".
      if (!out.isEmpty()) out += '&';
      out += key;
      out += '=';
      out += encodeQueryComponent(value);
    }
  }
  return out;
}

InvalidPathSegment::InvalidPathSegment(const QString& text)
    : std::invalid_argument(text.isEmpty() ? std::string("an empty id cannot name a resource")
                                           : "the id \"" + text.toStdString() + "\" cannot name a resource") {}

// "a/b c" becomes "a%2Fb%20c". Encode once only: a "%" is escaped too, so a second pass would turn
// "%2F" into "%252F". Only the exact dot names are refused; "..." passes.
QString encodePathSegment(const QString& text) {
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) throw InvalidPathSegment(text);
  return QString::fromLatin1(percentEncoded(text, false));
}

QByteArray buildRequestUrl(const QString& baseUrl, const QString& path, const Query& query) {
  QByteArray url;
  if (isFullUrl(path) || baseUrl.isEmpty()) {
    url = path.toUtf8();
  } else {
    url = baseUrl.toUtf8();
    const QByteArray p = path.toUtf8();
    // An empty path leaves the base as it is, with no slash added. Otherwise "base/" with "/x",
    // and "base" with "x", both give "base/x".
    if (!p.isEmpty()) {
      const bool baseSlash = url.endsWith('/');
      const bool pathSlash = p.startsWith('/');
      if (baseSlash && pathSlash)
        url.chop(1);
      else if (!baseSlash && !pathSlash)
        url += '/';
      url += p;
    }
  }
  const QByteArray q = encodeQuery(query);
  if (!q.isEmpty()) {
    // The path may bring a query of its own: "list?a=1" with b=2 becomes "list?a=1&b=2".
    url += url.contains('?') ? '&' : '?';
    url += q;
  }
  return url;
}

}  // namespace ivrelt::net
